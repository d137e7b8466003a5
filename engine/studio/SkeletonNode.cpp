/*
 * Plays skeleton animations and draws the slots as textured quads. init reads both files, loads
 * the page textures and binds attachments to atlas regions, so draw needs no lookup by name.
 * update advances the track times, applyPose mixes the set-up pose and the tracks into _pose and
 * _slots, and computeWorld then chains _pose into _world; it has to run after applyPose. draw
 * places the attachments with _world and leaves their corners in _slots, where getBoundingBox
 * reads them.
 */
#include "engine/studio/SkeletonNode.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Valid track indices are 0 to 15; setAnimation grows _tracks up to the index, so this also bounds
// its size.
constexpr int kMaxTracks = 16;
constexpr unsigned kGlOne = 1;

// Hands back the resolved path as well as the text, because init looks for page images beside the
// atlas.
bool readText(const std::string& file, const char* what, std::string& out, std::string& fullPath)
{
    FileUtils* fu = FileUtils::getInstance();
    fullPath = fu->fullPathForFilename(file);
    std::vector<uint8_t> bytes;
    if (fullPath.empty() || !fu->readFile(fullPath, bytes)) {
        logError("Skeleton: cannot read %s file '%s'", what, file.c_str());
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Scales first, then rotates, then moves. The angle is negated because file angles run clockwise
// and the matrix turns anticlockwise: 90 degrees gives a = 0, b = -1, so (1, 0) lands on (0, -1).
AffineTransform poseTransform(float x, float y, float rotation, float scaleX, float scaleY)
{
    float rad = -degreesToRadians(rotation);
    float c = std::cos(rad), s = std::sin(rad);
    AffineTransform t;
    t.a = c * scaleX;
    t.b = s * scaleX;
    t.c = -s * scaleY;
    t.d = c * scaleY;
    t.tx = x;
    t.ty = y;
    return t;
}

// Key values at time t: a and b of the key, eased linearly towards the next unless stepped.
void sample(const std::vector<SkeletonKey>& keys, float t, float& a, float& b)
{
    // The key list must not be empty and must be sorted by time; applyPose checks for empty lists
    // before calling. Times outside the keys hold the nearest end key.
    if (t <= keys.front().time) {
        a = keys.front().a;
        b = keys.front().b;
        return;
    }
    if (t >= keys.back().time) {
        a = keys.back().a;
        b = keys.back().b;
        return;
    }
    // The returns above leave t strictly between the first and last times, so next is neither
    // begin nor end and next - 1 exists. With keys at 0, 1 and 2 and t = 1, k0 is the key at 1.
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const SkeletonKey& k) { return v < k.time; });
    const SkeletonKey& k1 = *next;
    const SkeletonKey& k0 = *(next - 1);
    // The time test also keeps a zero or negative span out of the division below.
    if (k0.stepped || k1.time <= k0.time) {
        a = k0.a;
        b = k0.b;
        return;
    }
    // For a = 10 at 1 s and a = 30 at 2 s, t = 1.5 gives p = 0.5 and a = 20.
    float p = (t - k0.time) / (k1.time - k0.time);
    a = k0.a + (k1.a - k0.a) * p;
    b = k0.b + (k1.b - k0.b) * p;
}

// Follows the same rules as sample, including the non-empty, sorted list; alpha is mixed like the
// other channels.
Color4B sampleColor(const std::vector<SkeletonColorKey>& keys, float t)
{
    if (t <= keys.front().time) return keys.front().color;
    if (t >= keys.back().time) return keys.back().color;
    auto next =
        std::upper_bound(keys.begin(), keys.end(), t, [](float v, const SkeletonColorKey& k) { return v < k.time; });
    const SkeletonColorKey& k1 = *next;
    const SkeletonColorKey& k0 = *(next - 1);
    if (k0.stepped || k1.time <= k0.time) return k0.color;
    float p = (t - k0.time) / (k1.time - k0.time);
    auto mix = [p](uint8_t x, uint8_t y) {
        // Works in float because the difference may be negative: from 255 to 0 at p = 0.25 is
        // 191.25, rounded to 191.
        return static_cast<uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * p));
    };
    return Color4B(mix(k0.color.r, k1.color.r), mix(k0.color.g, k1.color.g), mix(k0.color.b, k1.color.b),
                   mix(k0.color.a, k1.color.a));
}

} // namespace

SkeletonNode::SkeletonNode() = default;

// Gives back the references init took on the page textures.
SkeletonNode::~SkeletonNode()
{
    for (Texture2D* t : _pages) safeRelease(t);
}

SkeletonNode* SkeletonNode::createWithFile(const std::string& jsonFile, const std::string& atlasFile, float scale)
{
    return createWith<SkeletonNode>(jsonFile, atlasFile, scale);
}

bool SkeletonNode::init(const std::string& jsonFile, const std::string& atlasFile, float scale)
{
    // Written as a negated range so that NaN, which fails both comparisons, is replaced too.
    if (!(scale > 0 && scale < 1e4f)) {
        logWarn("Skeleton: '%s': scale %f is unusable; 1 is used", jsonFile.c_str(), static_cast<double>(scale));
        scale = 1;
    }
    std::string jsonText, atlasText, jsonPath, atlasPath;
    if (!readText(jsonFile, "skeleton", jsonText, jsonPath) || !readText(atlasFile, "atlas", atlasText, atlasPath))
        return false;
    auto data = parseSkeletonData(jsonText, jsonFile, scale);
    if (!data) return false;
    auto atlas = parseSkeletonAtlas(atlasText, atlasFile);
    if (!atlas) return false;

    // Page images: next to the atlas first, then through the search paths.
    FileUtils* fu = FileUtils::getInstance();
    // Without a slash, find_last_of returns npos, and npos + 1 wraps to 0, which leaves the folder
    // empty.
    std::string folder = atlasPath.substr(0, atlasPath.find_last_of('/') + 1);
    TextureCache* cache = Director::getInstance()->getTextureCache();
    for (AtlasPage& page : atlas->pages) {
        page.resolvedPath = page.image.empty() || page.image[0] == '/' ? std::string() : fu->fullPathForFilename(folder + page.image);
        if (page.resolvedPath.empty()) page.resolvedPath = fu->fullPathForFilename(page.image);
        Texture2D* tex = page.resolvedPath.empty() ? nullptr : cache->addImage(page.resolvedPath);
        if (!tex)
            logError("Skeleton: '%s': page image '%s' does not load; its regions are not drawn", atlasFile.c_str(),
                     page.image.c_str());
        safeRetain(tex);
        // A page that failed is stored as null, so that a region's page number still indexes
        // _pages correctly.
        _pages.push_back(tex);
    }

    _bound.resize(data->slots.size());
    for (size_t s = 0; s < data->slots.size(); ++s) {
        const SkeletonSlotData& slot = data->slots[s];
        for (const RegionAttachmentData& att : slot.attachments) {
            BoundAttachment b;
            // Points into the parsed data. Moving the shared_ptr into _data later does not move
            // the attachments, so the pointer holds as long as _data does.
            b.data = &att;
            b.region = atlas->findRegion(att.region);
            if (!b.region) {
                logError("Skeleton: '%s': slot '%s', attachment '%s': the atlas '%s' has no region '%s'; it is not drawn",
                         jsonFile.c_str(), slot.name.c_str(), att.name.c_str(), atlasFile.c_str(), att.region.c_str());
            } else {
                b.texture = _pages[b.region->page];
                // Explicit sizes were already scaled by the parser, while atlas sizes were not: a
                // region 64 wide at scale 0.5 becomes 32.
                b.width = att.width < 0 ? b.region->rect.size.width * scale : att.width;
                b.height = att.height < 0 ? b.region->rect.size.height * scale : att.height;
            }
            // Added even without a region, so that an attachment index means the same in _bound[s]
            // and in the slot's data.
            _bound[s].push_back(b);
        }
        SkeletonSlot rs;
        rs.name = slot.name;
        rs.bone = slot.bone;
        rs.attachment = slot.attachment.empty() ? -1 : slot.findAttachment(slot.attachment);
        rs.color = slot.color;
        _slots.push_back(rs);
    }
    _data = std::move(data);
    _atlas = std::move(atlas);
    // Sized once here; applyPose and computeWorld index both lists by bone without checking.
    _pose.resize(_data->bones.size());
    _world.resize(_data->bones.size());
    // Poses the skeleton now, so getBoneTransform gives the set-up pose before the first update.
    applyPose();
    computeWorld();
    return true;
}

// Restarts the track from time 0, even if it already plays this animation, and poses at once
// instead of waiting for the next update.
bool SkeletonNode::setAnimation(int trackIndex, const std::string& name, bool loop)
{
    const SkeletonAnimationData* anim = _data ? _data->findAnimation(name) : nullptr;
    if (!anim || trackIndex < 0 || trackIndex >= kMaxTracks) {
        logError("Skeleton: '%s': no animation '%s' for track %d", _data ? _data->file.c_str() : "", name.c_str(),
                 trackIndex);
        return false;
    }
    // Lower tracks created on the way stay idle: index 2 on an empty list adds tracks 0 and 1
    // without an animation, and applyPose skips them.
    if (static_cast<int>(_tracks.size()) <= trackIndex) _tracks.resize(static_cast<size_t>(trackIndex) + 1);
    _tracks[static_cast<size_t>(trackIndex)] = {anim, 0.f, loop};
    applyPose();
    computeWorld();
    return true;
}

// Empties the entry but keeps its place, so later tracks keep their indices. The pose is not
// recomputed here; bones follow at the next applyPose.
void SkeletonNode::clearTrack(int trackIndex)
{
    if (trackIndex >= 0 && trackIndex < static_cast<int>(_tracks.size())) _tracks[static_cast<size_t>(trackIndex)] = {};
}

void SkeletonNode::clearTracks() { _tracks.clear(); }

std::string SkeletonNode::getCurrentAnimationName(int trackIndex) const
{
    if (trackIndex < 0 || trackIndex >= static_cast<int>(_tracks.size())) return std::string();
    const Track& t = _tracks[static_cast<size_t>(trackIndex)];
    return t.animation ? t.animation->name : std::string();
}

float SkeletonNode::getTrackTime(int trackIndex) const
{
    if (trackIndex < 0 || trackIndex >= static_cast<int>(_tracks.size())) return 0;
    return _tracks[static_cast<size_t>(trackIndex)].time;
}

const SkeletonSlot* SkeletonNode::findSlot(const std::string& name) const
{
    for (const SkeletonSlot& s : _slots)
        if (s.name == name) return &s;
    return nullptr;
}

// An unknown slot or attachment changes nothing. The choice lasts until a track with attachment
// keys for this slot is applied.
bool SkeletonNode::setAttachment(const std::string& slot, const std::string& attachment)
{
    int s = _data ? _data->findSlot(slot) : -1;
    if (s < 0) return false;
    int a = attachment.empty() ? -1 : _data->slots[static_cast<size_t>(s)].findAttachment(attachment);
    if (!attachment.empty() && a < 0) return false;
    _slots[static_cast<size_t>(s)].attachment = a;
    return true;
}

AffineTransform SkeletonNode::getBoneTransform(const std::string& bone) const
{
    int b = _data ? _data->findBone(bone) : -1;
    return b < 0 ? AffineTransform::IDENTITY : _world[static_cast<size_t>(b)];
}

void SkeletonNode::applyPose()
{
    // Bones restart from the set-up pose on each call, so offsets do not pile up from frame to
    // frame. Slots are not reset, which lets a setAttachment choice persist.
    for (size_t i = 0; i < _data->bones.size(); ++i) {
        const SkeletonBoneData& b = _data->bones[i];
        _pose[i] = {b.x, b.y, b.rotation, b.scaleX, b.scaleY};
    }
    for (const Track& track : _tracks) {
        if (!track.animation) continue;
        float t = track.time;
        for (const SkeletonBoneTimeline& tl : track.animation->bones) {
            const SkeletonBoneData& setup = _data->bones[static_cast<size_t>(tl.bone)];
            BonePose& p = _pose[static_cast<size_t>(tl.bone)];
            float a = 0, b = 0;
            if (!tl.rotate.empty()) {
                sample(tl.rotate, t, a, b);
                // Starts from the set-up value, not from p, so a later track replaces an earlier
                // one. With set-up 10, track 0 at 20 and track 1 at 5, the result is 15, not 35.
                p.rotation = setup.rotation + a;
            }
            if (!tl.translate.empty()) {
                sample(tl.translate, t, a, b);
                p.x = setup.x + a;
                p.y = setup.y + b;
            }
            if (!tl.scale.empty()) {
                sample(tl.scale, t, a, b);
                p.scaleX = setup.scaleX * a;
                p.scaleY = setup.scaleY * b;
            }
        }
        for (const SkeletonSlotTimeline& tl : track.animation->slots) {
            SkeletonSlot& slot = _slots[static_cast<size_t>(tl.slot)];
            if (!tl.attachment.empty()) {
                const SkeletonSlotData& sd = _data->slots[static_cast<size_t>(tl.slot)];
                // The last key in the list at or before t wins; before the first key the set-up
                // attachment shows. With keys at 0.5 and 1.0, t = 0.7 takes the first and t = 0.2
                // the set-up one.
                const SkeletonAttachmentKey* key = nullptr;
                for (const SkeletonAttachmentKey& k : tl.attachment)
                    if (k.time <= t) key = &k;
                const std::string& name = key ? key->name : sd.attachment;
                slot.attachment = name.empty() ? -1 : sd.findAttachment(name);
            }
            if (!tl.color.empty()) slot.color = sampleColor(tl.color, t);
        }
    }
}

void SkeletonNode::computeWorld()
{
    for (size_t i = 0; i < _pose.size(); ++i) {
        const BonePose& p = _pose[i];
        AffineTransform local = poseTransform(p.x, p.y, p.rotation, p.scaleX, p.scaleY);
        int parent = _data->bones[i].parent;
        // Parents come before their children in the list, so the parent's entry is already this
        // frame's. The local transform applies first, then the parent's.
        _world[i] = parent >= 0 ? _world[static_cast<size_t>(parent)] * local : local;
    }
}

void SkeletonNode::onEnter()
{
    Node::onEnter();
    scheduleUpdate();
}

void SkeletonNode::update(float dt)
{
    if (!_data) return;
    for (Track& track : _tracks) {
        if (!track.animation) continue;
        float duration = track.animation->duration;
        // Negative steps count as zero, so a negative time scale freezes the animation instead of
        // reversing it.
        track.time += std::max(0.f, dt * _timeScale);
        // Keeps the overshoot when looping: 2.3 s into a 2 s animation becomes 0.3 s. A looping
        // animation of zero length takes the other branch, which avoids fmod by zero.
        if (track.loop && duration > 0) track.time = std::fmod(track.time, duration);
        else if (track.time > duration) track.time = duration;
    }
    applyPose();
    computeWorld();
}

void SkeletonNode::draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags)
{
    if (!_data) return;
    Vec2 offset = getPosition();
    Color4B tint(_displayedColor, _displayedOpacity);
    for (size_t s = 0; s < _slots.size(); ++s) {
        SkeletonSlot& slot = _slots[s];
        // A slot skipped here keeps the corners of its last draw.
        if (slot.attachment < 0 || slot.attachment >= static_cast<int>(_bound[s].size())) continue;
        const BoundAttachment& b = _bound[s][static_cast<size_t>(slot.attachment)];
        if (!b.region) continue;
        const RegionAttachmentData& att = *b.data;
        // Takes a point from the picture's space to the bone's, then to the node's.
        AffineTransform m = _world[static_cast<size_t>(slot.bone)] *
                            poseTransform(att.x, att.y, att.rotation, att.scaleX, att.scaleY);
        float hw = b.width / 2, hh = b.height / 2;
        Vec2 pts[4] = {m.apply({-hw, -hh}), m.apply({-hw, hh}), m.apply({hw, hh}), m.apply({hw, -hh})};
        for (int i = 0; i < 4; ++i) {
            slot.corners[static_cast<size_t>(i * 2)] = pts[i].x + offset.x;
            slot.corners[static_cast<size_t>(i * 2 + 1)] = pts[i].y + offset.y;
        }
        // Tested after the corners are stored, so a slot whose page did not load, or which is
        // fully transparent, still gets its corners.
        if (!b.texture) continue;
        // Multiplies as ints, where 255 leaves the other factor unchanged: 200 with a tint of 128
        // gives 100.
        Color4B c(static_cast<uint8_t>(slot.color.r * tint.r / 255), static_cast<uint8_t>(slot.color.g * tint.g / 255),
                  static_cast<uint8_t>(slot.color.b * tint.b / 255), static_cast<uint8_t>(slot.color.a * tint.a / 255));
        if (c.a == 0) continue;
        bool premultiplied = b.texture->hasPremultipliedAlpha();
        // Such textures carry colour already multiplied by alpha, so the vertex colour must match:
        // white at alpha 128 becomes 128 in each channel.
        if (premultiplied) {
            c.r = static_cast<uint8_t>(c.r * c.a / 255);
            c.g = static_cast<uint8_t>(c.g * c.a / 255);
            c.b = static_cast<uint8_t>(c.b * c.a / 255);
        }
        BlendFunc blend = _blendFunc;
        // With premultiplied colour, alpha is already in the source, so both factors are one.
        // Otherwise only the premultiplied default is swapped for a straight-alpha texture;
        // another blend set by the caller is kept.
        if (_data->slots[s].additive) blend = premultiplied ? BlendFunc{kGlOne, kGlOne} : BlendFunc::ADDITIVE;
        else if (!premultiplied && blend == BlendFunc::ALPHA_PREMULTIPLIED) blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        float tw = static_cast<float>(b.texture->getPixelsWide()), th = static_cast<float>(b.texture->getPixelsHigh());
        const Rect& r = b.region->rect;
        // The rectangle's smaller y is the picture's top, so vTop uses getMinY. A region from x 32
        // to 96 on a page 256 wide gives u0 = 0.125 and u1 = 0.375.
        float u0 = r.getMinX() / tw, u1 = r.getMaxX() / tw, vTop = r.getMinY() / th, vBottom = r.getMaxY() / th;
        // Uses pts rather than slot.corners, which have the node's position added.
        Vec2 bl = transform.apply(pts[0]), tl = transform.apply(pts[1]), tr = transform.apply(pts[2]),
             br = transform.apply(pts[3]);
        Quad q;
        q.bl = {bl.x, bl.y, c.r, c.g, c.b, c.a, u0, vBottom};
        q.br = {br.x, br.y, c.r, c.g, c.b, c.a, u1, vBottom};
        q.tl = {tl.x, tl.y, c.r, c.g, c.b, c.a, u0, vTop};
        q.tr = {tr.x, tr.y, c.r, c.g, c.b, c.a, u1, vTop};
        renderer.addQuad(q, b.texture->getName(), _glProgram, blend, _globalZOrder);
    }
}

Rect SkeletonNode::getBoundingBox() const
{
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    Vec2 offset = getPosition();
    for (const SkeletonSlot& s : _slots) {
        float sum = 0;
        for (float v : s.corners) sum += v;
        if (sum == 0) continue;
        for (size_t i = 0; i < 8; i += 2) {
            float x = s.corners[i] - offset.x, y = s.corners[i + 1] - offset.y;
            // The first corner seeds the box; starting from the zeros would stretch it to the
            // origin.
            if (!any) {
                minX = maxX = x;
                minY = maxY = y;
                any = true;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (!any) return Node::getBoundingBox();
    return getNodeToParentTransform().applyToRect(Rect(minX, minY, maxX - minX, maxY - minY));
}

} // namespace eng

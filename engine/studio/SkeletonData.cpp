/*
 * Parses the JSON of a skeleton into bones, slots, attachments and animations. The sections are
 * read in that order because each one refers to earlier ones by name, and the names are turned
 * into indices into the vectors filled so far. Offsets and sizes are multiplied by the caller's
 * scale as they are read, while rotations and scale factors are not. A file without a usable bone
 * gives null; smaller faults are logged through a Context that gains the animation, bone or slot
 * being read, and the entry or value is passed over.
 */
#include "engine/studio/SkeletonData.h"

#include "engine/studio/AnimJson.h"

#include <algorithm>

namespace eng {

namespace {

using json = nlohmann::json;
using animjson::Context;

// What a skeleton of a 2D scene can mean; beyond, a number is a broken file
// (it would multiply down the bones into infinity), logged and ignored.
constexpr float kMaxTime = 1e5f;
// Also the upper limit for the width and height of attachments. It applies to the number as
// written, before the caller's scale.
constexpr double kMaxOffset = 1e5;   // points from the parent bone
// The range runs to both sides of 0, so negative factors, which mirror, are accepted.
constexpr double kMaxScale = 1e3;
constexpr double kMaxRotation = 1e5; // degrees

bool readOffset(const json& j, const char* key, float& out, const Context& ctx)
{
    return animjson::readFloatIn(j, key, out, -kMaxOffset, kMaxOffset, ctx);
}

bool readScale(const json& j, const char* key, float& out, const Context& ctx)
{
    return animjson::readFloatIn(j, key, out, -kMaxScale, kMaxScale, ctx);
}

// Shared by bones and attachments. Only an offset that was really read is multiplied by `scale`; a
// preset value of the caller is left alone.
void readPose(const json& j, float& x, float& y, float& rotation, float& scaleX, float& scaleY, float scale,
              const Context& ctx)
{
    if (readOffset(j, "x", x, ctx)) x *= scale;
    if (readOffset(j, "y", y, ctx)) y *= scale;
    animjson::readFloatIn(j, "rotation", rotation, -kMaxRotation, kMaxRotation, ctx);
    float s = 1;
    // "scale" sets both axes first and the single axes are read after it, so they win: "scale": 2
    // with "scaleX": 3 gives 3 and 2.
    if (readScale(j, "scale", s, ctx)) scaleX = scaleY = s;
    readScale(j, "scaleX", scaleX, ctx);
    readScale(j, "scaleY", scaleY, ctx);
}

// False means the key has to be skipped by the caller. The time is preset to 0, so a key without
// one sits at the start.
bool readTime(const json& k, float& time, const Context& ctx)
{
    if (!k.is_object()) {
        ctx.warn("a key is not an object; it is skipped");
        return false;
    }
    time = 0;
    animjson::readFloatIn(k, "time", time, 0, kMaxTime, ctx);
    return true;
}

// A missing curve, "linear" and an unknown name all give false; only the last is reported here.
bool isStepped(const json& k, const Context& ctx)
{
    std::string curve;
    if (!animjson::readString(k, "curve", curve, ctx) || curve == "linear") return false;
    if (curve == "stepped") return true;
    ctx.warn("unknown curve '" + curve + "'; the key is linear");
    return false;
}

template <typename Key>
void sortKeys(std::vector<Key>& keys)
{
    // Files may list keys in any order. The sort is stable, so keys with equal times keep the
    // order of the file, and afterwards the last key is the latest, which readAnimation() uses for
    // the duration.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& l, const Key& r) { return l.time < r.time; });
}

// "rotate": [{"time", "angle"}], "translate"/"scale": [{"time", "x", "y"}].
std::vector<SkeletonKey> readKeys(const json& list, const char* kind, float scale, const Context& ctx)
{
    std::vector<SkeletonKey> keys;
    if (!list.is_array()) {
        ctx.warn(std::string("\"") + kind + "\" is not a list of keys; it is skipped");
        return keys;
    }
    // Any kind other than these two is read as "scale".
    bool rotate = std::string(kind) == "rotate";
    bool translate = std::string(kind) == "translate";
    for (const json& k : list) {
        SkeletonKey key;
        if (!readTime(k, key.time, ctx)) continue;
        if (rotate) {
            // An angle needs one number, so `b` is not touched for rotations.
            animjson::readFloatIn(k, "angle", key.a, -kMaxRotation, kMaxRotation, ctx);
        } else {
            // An axis the key leaves out takes the value that changes nothing: 0 for an offset, 1
            // for a factor.
            float def = translate ? 0.f : 1.f;
            key.a = key.b = def;
            // Both readers have the same signature and differ only in their limits, so the kind
            // picks one for both axes.
            auto read = translate ? readOffset : readScale;
            read(k, "x", key.a, ctx);
            read(k, "y", key.b, ctx);
            // Offsets are lengths and follow the skeleton's scale; an axis left at its default 0
            // stays 0. Scale keys are ratios and stay as written.
            if (translate) {
                key.a *= scale;
                key.b *= scale;
            }
        }
        key.stepped = isStepped(k, ctx);
        keys.push_back(key);
    }
    sortKeys(keys);
    return keys;
}

// Needs the bones, slots and attachments to be complete in `data`, as it looks all three up by
// name. The finished animation is appended to `data`.
void readAnimation(const std::string& name, const json& j, SkeletonData& data, float scale, const Context& outer)
{
    Context ctx = outer.with("animation '" + name + "'");
    if (!j.is_object()) {
        ctx.warn("the animation is not an object; it is skipped");
        return;
    }
    SkeletonAnimationData anim;
    anim.name = name;
    // Time of the latest key over all bones and slots, which becomes the duration unless the file
    // gives one.
    float last = 0;
    if (j.contains("bones")) {
        if (!j["bones"].is_object()) ctx.warn("\"bones\" is not an object; no bone moves");
        else
            for (auto it = j["bones"].begin(); it != j["bones"].end(); ++it) {
                // The timeline stores the index, not the name, so the order of `bones` must not
                // change once animations have been read.
                int bone = data.findBone(it.key());
                if (bone < 0 || !it.value().is_object()) {
                    ctx.warn("keys for bone '" + it.key() + "' are skipped (unknown bone or not an object)");
                    continue;
                }
                Context bctx = ctx.with("bone '" + it.key() + "'");
                SkeletonBoneTimeline t;
                t.bone = bone;
                for (const char* kind : {"rotate", "translate", "scale"}) {
                    if (!it.value().contains(kind)) continue;
                    auto keys = readKeys(it.value()[kind], kind, scale, bctx);
                    // The time has to be taken before the keys are moved into the timeline below,
                    // which leaves this vector without them.
                    if (!keys.empty()) last = std::max(last, keys.back().time);
                    // The first letter is enough to tell the three kinds apart; a further kind
                    // starting with r, t or s would need a full comparison.
                    if (kind[0] == 'r') t.rotate = std::move(keys);
                    else if (kind[0] == 't') t.translate = std::move(keys);
                    else t.scale = std::move(keys);
                }
                anim.bones.push_back(std::move(t));
            }
    }
    if (j.contains("slots")) {
        if (!j["slots"].is_object()) ctx.warn("\"slots\" is not an object; no slot changes");
        else
            for (auto it = j["slots"].begin(); it != j["slots"].end(); ++it) {
                int slot = data.findSlot(it.key());
                if (slot < 0 || !it.value().is_object()) {
                    ctx.warn("keys for slot '" + it.key() + "' are skipped (unknown slot or not an object)");
                    continue;
                }
                Context sctx = ctx.with("slot '" + it.key() + "'");
                SkeletonSlotTimeline t;
                t.slot = slot;
                const json& s = it.value();
                if (s.contains("attachment") && s["attachment"].is_array()) {
                    for (const json& k : s["attachment"]) {
                        SkeletonAttachmentKey key;
                        if (!readTime(k, key.time, sctx)) continue;
                        animjson::readString(k, "name", key.name, sctx);
                        // The key is kept although its name is unknown, because the slot is to
                        // show nothing from that time on. An empty name passes without a warning.
                        if (!key.name.empty() && data.slots[static_cast<size_t>(slot)].findAttachment(key.name) < 0)
                            sctx.warn("key names an unknown attachment '" + key.name + "'; the slot shows nothing then");
                        t.attachment.push_back(key);
                    }
                    sortKeys(t.attachment);
                } else if (s.contains("attachment")) {
                    sctx.warn("\"attachment\" is not a list of keys; it is skipped");
                }
                if (s.contains("color") && s["color"].is_array()) {
                    for (const json& k : s["color"]) {
                        SkeletonColorKey key;
                        if (!readTime(k, key.time, sctx)) continue;
                        animjson::readColor4(k, "color", key.color, sctx);
                        key.stepped = isStepped(k, sctx);
                        t.color.push_back(key);
                    }
                    sortKeys(t.color);
                } else if (s.contains("color")) {
                    sctx.warn("\"color\" is not a list of keys; it is skipped");
                }
                // Both lists are sorted by now, so the last key of each is its latest.
                if (!t.attachment.empty()) last = std::max(last, t.attachment.back().time);
                if (!t.color.empty()) last = std::max(last, t.color.back().time);
                anim.slots.push_back(std::move(t));
            }
    }
    anim.duration = last;
    float duration = 0;
    // A duration in the file replaces the computed one in either direction: with the last key at
    // 2, "duration": 3 gives 3 and "duration": 1 gives 1.
    if (animjson::readFloatIn(j, "duration", duration, 0, kMaxTime, ctx)) anim.duration = duration;
    data.animations.push_back(std::move(anim));
}

} // namespace

int SkeletonSlotData::findAttachment(const std::string& n) const
{
    for (size_t i = 0; i < attachments.size(); ++i)
        if (attachments[i].name == n) return static_cast<int>(i);
    return -1;
}

// Gives the position in `bones`, or -1 when there is none. The parser uses it to resolve parents,
// slots and animation keys, and to detect repeated names.
int SkeletonData::findBone(const std::string& name) const
{
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::findSlot(const std::string& name) const
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer leads into `animations` and holds only until that vector changes.
const SkeletonAnimationData* SkeletonData::findAnimation(const std::string& name) const
{
    for (const SkeletonAnimationData& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

// Null is returned for text that does not parse, for a missing or empty "bones" list, and when
// every bone in it was skipped. Faults in the later sections cost only the entries concerned.
std::shared_ptr<SkeletonData> parseSkeletonData(const std::string& text, const std::string& fileName, float scale)
{
    Context ctx{"Skeleton", fileName, ""};
    json root;
    if (!animjson::parse(text, root, ctx)) return nullptr;
    // The tests run from left to right, so "bones" is indexed only once the root is known to be an
    // object that contains it.
    if (!root.is_object() || !root.contains("bones") || !root["bones"].is_array() || root["bones"].empty()) {
        ctx.error("the file holds no \"bones\" list");
        return nullptr;
    }
    auto data = std::make_shared<SkeletonData>();
    data->file = fileName;
    for (const json& bj : root["bones"]) {
        SkeletonBoneData b;
        if (!animjson::readString(bj, "name", b.name, ctx) || b.name.empty()) {
            ctx.warn("a bone without a name is skipped");
            continue;
        }
        Context bctx = ctx.with("bone '" + b.name + "'");
        // Keeping names unique makes every later lookup by name unambiguous. The first bone of a
        // name stays.
        if (data->findBone(b.name) >= 0) {
            bctx.warn("a second bone of this name is skipped");
            continue;
        }
        std::string parent;
        if (animjson::readString(bj, "parent", parent, bctx) && !parent.empty()) {
            // Only bones already stored can be found, and this one is not stored yet, so a
            // parent's index is always smaller than its child's. With root, arm and hand in that
            // order, hand under arm gets 1. This rules out cycles and lets one forward pass meet
            // parents before their children.
            b.parent = data->findBone(parent);
            if (b.parent < 0) bctx.warn("parent '" + parent + "' is not a bone above this one; it hangs on the root");
        }
        readPose(bj, b.x, b.y, b.rotation, b.scaleX, b.scaleY, scale, bctx);
        data->bones.push_back(std::move(b));
    }
    // The list itself was not empty, but each of its entries may have been skipped.
    if (data->bones.empty()) {
        ctx.error("the file holds no usable bone");
        return nullptr;
    }

    if (root.contains("slots")) {
        if (!root["slots"].is_array()) ctx.warn("\"slots\" is not a list; nothing is drawn");
        else
            for (const json& sj : root["slots"]) {
                SkeletonSlotData s;
                std::string bone;
                if (!animjson::readString(sj, "name", s.name, ctx) || s.name.empty() ||
                    !animjson::readString(sj, "bone", bone, ctx)) {
                    ctx.warn("a slot needs \"name\" and \"bone\"; it is skipped");
                    continue;
                }
                Context sctx = ctx.with("slot '" + s.name + "'");
                if (data->findSlot(s.name) >= 0) {
                    sctx.warn("a second slot of this name is skipped");
                    continue;
                }
                // A slot has to hang on a known bone, unlike a bone with an unknown parent, which
                // is kept.
                s.bone = data->findBone(bone);
                if (s.bone < 0) {
                    sctx.warn("unknown bone '" + bone + "'; the slot is skipped");
                    continue;
                }
                // Cannot be checked yet, as the attachments are read further down; the loop after
                // them does it.
                animjson::readString(sj, "attachment", s.attachment, sctx);
                animjson::readColor4(sj, "color", s.color, sctx);
                std::string blend;
                if (animjson::readString(sj, "blend", blend, sctx)) {
                    if (blend == "additive") s.additive = true;
                    else if (blend != "normal") sctx.warn("unknown blend '" + blend + "'; it draws normally");
                }
                data->slots.push_back(std::move(s));
            }
    }

    if (root.contains("attachments")) {
        const json& all = root["attachments"];
        if (!all.is_object()) ctx.warn("\"attachments\" is not an object; nothing is drawn");
        else
            for (auto it = all.begin(); it != all.end(); ++it) {
                int slot = data->findSlot(it.key());
                if (slot < 0 || !it.value().is_object()) {
                    ctx.warn("attachments of slot '" + it.key() + "' are skipped (unknown slot or not an object)");
                    continue;
                }
                // No slot is added from here on, so the reference stays valid while attachments
                // are appended to it.
                SkeletonSlotData& s = data->slots[static_cast<size_t>(slot)];
                for (auto at = it.value().begin(); at != it.value().end(); ++at) {
                    Context actx = ctx.with("slot '" + s.name + "', attachment '" + at.key() + "'");
                    if (!at.value().is_object()) {
                        actx.warn("not an object; it is skipped");
                        continue;
                    }
                    RegionAttachmentData a;
                    a.name = at.key();
                    // The attachment's own name serves as the region name unless "region" gives
                    // another.
                    a.region = a.name;
                    animjson::readString(at.value(), "region", a.region, actx);
                    readPose(at.value(), a.x, a.y, a.rotation, a.scaleX, a.scaleY, scale, actx);
                    // A width of 120 with a scale of 0.5 is stored as 60. Negative sizes are out
                    // of range.
                    if (animjson::readFloatIn(at.value(), "width", a.width, 0, kMaxOffset, actx)) a.width *= scale;
                    if (animjson::readFloatIn(at.value(), "height", a.height, 0, kMaxOffset, actx)) a.height *= scale;
                    s.attachments.push_back(std::move(a));
                }
            }
    }
    // Runs even when the file has no "attachments", in which case every slot that names one is
    // cleared. After this a slot's attachment is either empty or one that findAttachment() finds.
    for (SkeletonSlotData& s : data->slots)
        if (!s.attachment.empty() && s.findAttachment(s.attachment) < 0) {
            ctx.warn("slot '" + s.name + "' shows an unknown attachment '" + s.attachment + "'; it shows nothing");
            s.attachment.clear();
        }

    // Read last, because the keys are checked against the finished bones, slots and attachments.
    if (root.contains("animations")) {
        const json& anims = root["animations"];
        if (!anims.is_object()) ctx.warn("\"animations\" is not an object; the skeleton has no animation");
        else
            for (auto it = anims.begin(); it != anims.end(); ++it) readAnimation(it.key(), it.value(), *data, scale, ctx);
    }
    return data;
}

} // namespace eng

/*
 * Reads armature files from JSON text into plain data and answers lookups and easing for playback.
 * parseArmatureFile() checks the file as a whole and hands each entry to readArmature(), which
 * reads the bones, puts parents before children and only then reads the movements, since their
 * keys are checked against the bones. A faulty part is logged and skipped or given a usable value.
 * The whole file is refused only if it doesn't parse, has no list of armatures or yields none.
 * Playback relies on what is settled here: sorted keys and events, no empty tracks and durations
 * of at least 1.
 */
#include "engine/studio/ArmatureData.h"

#include "engine/base/Log.h"
#include "engine/studio/AnimJson.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

using json = nlohmann::json;
using animjson::Context;

// Upper limit for durations and blend times, in frames. Playback keeps time as a float, which
// holds whole numbers exactly up to 16,777,216, so every frame number within the limit stays
// exact.
constexpr int kMaxDuration = 1000000;

// Names match exactly, including case. An unknown name leaves out as it was, so the caller's
// default stands.
bool parseEasing(const std::string& name, TweenEasing& out)
{
    static const std::pair<const char*, TweenEasing> table[] = {
        {"linear", TweenEasing::Linear},   {"quadIn", TweenEasing::QuadIn},     {"quadOut", TweenEasing::QuadOut},
        {"quadInOut", TweenEasing::QuadInOut}, {"sineIn", TweenEasing::SineIn}, {"sineOut", TweenEasing::SineOut},
        {"sineInOut", TweenEasing::SineInOut},
    };
    for (const auto& e : table)
        if (name == e.first) {
            out = e.second;
            return true;
        }
    return false;
}

// If both "image" and "armature" are given, the image wins. The placement is read even for a
// display that stays empty.
void readDisplay(const json& j, DisplayData& d, const Context& ctx)
{
    if (animjson::hasString(j, "image")) {
        d.type = DisplayData::Type::Image;
        d.name = j["image"].get<std::string>();
    } else if (animjson::hasString(j, "armature")) {
        d.type = DisplayData::Type::Armature;
        d.name = j["armature"].get<std::string>();
        animjson::readString(j, "play", d.movement, ctx);
    } else {
        ctx.warn("a display needs \"image\" or \"armature\"; it stays empty");
    }
    animjson::readFloat(j, "x", d.x, ctx);
    animjson::readFloat(j, "y", d.y, ctx);
    animjson::readFloat(j, "rotation", d.rotation, ctx);
    // "scale" sets both axes and the separate values are read after it, so they win: scale 2 with
    // scaleX 3 gives 3 and 2. Bones and keys follow the same order.
    float s = 1;
    if (animjson::readFloat(j, "scale", s, ctx)) d.scaleX = d.scaleY = s;
    animjson::readFloat(j, "scaleX", d.scaleX, ctx);
    animjson::readFloat(j, "scaleY", d.scaleY, ctx);
    animjson::readVec2(j, "anchor", d.anchor, ctx);
}

// Returns false only for a bone without a usable name; other faults are logged and the bone is
// kept.
bool readBone(const json& j, BoneData& b, const Context& outer)
{
    if (!j.is_object() || !animjson::hasString(j, "name") || j["name"].get<std::string>().empty()) {
        outer.warn("a bone without a name is skipped");
        return false;
    }
    b.name = j["name"].get<std::string>();
    Context ctx = outer.with("bone '" + b.name + "'");
    animjson::readString(j, "parent", b.parentName, ctx);
    animjson::readFloat(j, "x", b.x, ctx);
    animjson::readFloat(j, "y", b.y, ctx);
    animjson::readFloat(j, "rotation", b.rotation, ctx);
    float s = 1;
    if (animjson::readFloat(j, "scale", s, ctx)) b.scaleX = b.scaleY = s;
    animjson::readFloat(j, "scaleX", b.scaleX, ctx);
    animjson::readFloat(j, "scaleY", b.scaleY, ctx);
    animjson::readInt(j, "z", b.zOrder, ctx);
    if (j.contains("displays")) {
        const json& list = j["displays"];
        if (!list.is_array()) {
            ctx.warn("\"displays\" is not a list; the bone shows nothing");
        } else {
            for (const json& dj : list) {
                DisplayData d;
                if (!dj.is_object()) ctx.warn("a display is not an object; it stays empty");
                else readDisplay(dj, d, ctx);
                // A faulty entry still takes its place in the list, so the display numbers used
                // elsewhere in the file keep pointing at the right entries.
                b.displays.push_back(std::move(d));
            }
        }
    }
    // Without a valid "display" the first entry shows, or -1, nothing, when the list is empty.
    // With three displays, -1 to 2 are accepted.
    b.displayIndex = b.displays.empty() ? -1 : 0;
    int shown = b.displayIndex;
    if (animjson::readInt(j, "display", shown, ctx)) {
        if (shown < -1 || shown >= static_cast<int>(b.displays.size()))
            ctx.warn("\"display\" " + std::to_string(shown) + " is not in the display list; it shows display " +
                     std::to_string(b.displayIndex));
        else
            b.displayIndex = shown;
    }
    return true;
}

// Parents before children; unknown parents and cycles make a bone a root bone.
void orderBones(ArmatureData& a, const Context& ctx)
{
    // Names are unique here, because readArmature() has already dropped second bones of the same
    // name.
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < a.bones.size(); ++i) index[a.bones[i].name] = i;
    std::vector<int> parent(a.bones.size(), -1);
    for (size_t i = 0; i < a.bones.size(); ++i) {
        BoneData& b = a.bones[i];
        if (b.parentName.empty()) continue;
        auto it = index.find(b.parentName);
        // A bone that names itself as parent is treated like one with an unknown parent.
        if (it == index.end() || it->second == i) {
            ctx.warn("bone '" + b.name + "' names an unknown parent '" + b.parentName + "'; it hangs on the root");
            b.parentName.clear();
        } else {
            parent[i] = static_cast<int>(it->second);
        }
    }
    // Depth of every bone, walking up with an explicit stack (no recursion on deep chains).
    enum : uint8_t { Fresh, Walking, Done };
    // Each outer pass marks its whole chain Done before the next begins, so Walking always means
    // the chain being climbed now.
    std::vector<uint8_t> state(a.bones.size(), Fresh);
    std::vector<int> depth(a.bones.size(), 0);
    std::vector<size_t> chain;
    for (size_t start = 0; start < a.bones.size(); ++start) {
        if (state[start] == Done) continue;
        chain.clear();
        size_t cur = start;
        // Climbs until it meets a root, a bone whose depth is already known, or a bone of this
        // same chain, which means a cycle.
        while (true) {
            state[cur] = Walking;
            chain.push_back(cur);
            int p = parent[cur];
            if (p < 0 || state[static_cast<size_t>(p)] == Done) break;
            if (state[static_cast<size_t>(p)] == Walking) {
                ctx.warn("bones '" + a.bones[cur].name + "' and '" + a.bones[static_cast<size_t>(p)].name +
                         "' are each other's ancestors; '" + a.bones[cur].name + "' hangs on the root");
                // Cutting this one link breaks the cycle. If A hangs on B, B on C and C on A, the
                // climb from A reaches C, whose parent is already in the chain. C becomes a root,
                // and the depths are C 0, B 1 and A 2.
                parent[cur] = -1;
                a.bones[cur].parentName.clear();
                break;
            }
            cur = static_cast<size_t>(p);
        }
        // Runs from the topmost bone down, so a parent's depth is set before its child needs it.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            int p = parent[*it];
            depth[*it] = p < 0 ? 0 : depth[static_cast<size_t>(p)] + 1;
            state[*it] = Done;
        }
    }
    std::vector<size_t> order(a.bones.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A parent's depth is always one less than its child's, so sorting by depth puts parents
    // first. Being stable, the sort keeps file order among bones of equal depth.
    std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return depth[l] < depth[r]; });
    std::vector<BoneData> sorted;
    sorted.reserve(a.bones.size());
    for (size_t i : order) sorted.push_back(std::move(a.bones[i]));
    a.bones = std::move(sorted);
    a.boneIndex.clear();
    // The positions have changed, so the index built while reading no longer fits; getBoneData()
    // depends on this one.
    for (size_t i = 0; i < a.bones.size(); ++i) a.boneIndex[a.bones[i].name] = i;
}

// Which optional fields a key named, kept apart from the values while reading.
struct KeyMarks {
    bool display = false, z = false, opacity = false, color = false;
};

// Returns false when the key is to be skipped: it is not an object or has no readable "frame".
// marks records which optional fields the key really set, so that readMovement() can fill in the
// others from earlier keys.
bool readFrame(const json& j, FrameData& f, KeyMarks& marks, int boneDisplays, int duration, const Context& ctx)
{
    if (!j.is_object()) {
        ctx.warn("a key is not an object; it is skipped");
        return false;
    }
    if (!animjson::readInt(j, "frame", f.frame, ctx)) {
        ctx.warn("a key without \"frame\" is skipped");
        return false;
    }
    if (f.frame < 0 || f.frame > duration) {
        ctx.warn("key frame " + std::to_string(f.frame) + " lies outside 0.." + std::to_string(duration) +
                 "; it is moved to the nearest end");
        // With a duration of 30, a key on frame 40 moves to 30, where it may meet another key;
        // readMovement() settles such pairs.
        f.frame = std::clamp(f.frame, 0, duration);
    }
    animjson::readFloat(j, "x", f.x, ctx);
    animjson::readFloat(j, "y", f.y, ctx);
    animjson::readFloat(j, "rotation", f.rotation, ctx);
    float s = 1;
    if (animjson::readFloat(j, "scale", s, ctx)) f.scaleX = f.scaleY = s;
    animjson::readFloat(j, "scaleX", f.scaleX, ctx);
    animjson::readFloat(j, "scaleY", f.scaleY, ctx);
    int display = 0;
    if (animjson::readInt(j, "display", display, ctx)) {
        // -1 is a valid choice, for showing nothing. A rejected index leaves the mark unset, so
        // the key inherits its display like one that names none.
        if (display < -1 || display >= boneDisplays) {
            ctx.warn("key display " + std::to_string(display) + " is not in the bone's display list; it is ignored");
        } else {
            f.displayIndex = display;
            marks.display = true;
        }
    }
    int z = 0;
    if (animjson::readInt(j, "z", z, ctx)) {
        f.zOrder = z;
        marks.z = true;
    }
    int opacity = 255;
    if (animjson::readInt(j, "opacity", opacity, ctx)) {
        // Clamped before narrowing: 300 becomes 255, while the bare cast would wrap it to 44.
        f.opacity = static_cast<uint8_t>(std::clamp(opacity, 0, 255));
        marks.opacity = true;
    }
    Color3B c;
    if (animjson::readColor(j, "color", c, ctx)) {
        f.color = c;
        marks.color = true;
    }
    animjson::readBool(j, "tween", f.tween, ctx);
    std::string easing;
    // parseEasing() leaves the key's easing untouched when it fails.
    if (animjson::readString(j, "easing", easing, ctx) && !parseEasing(easing, f.easing))
        ctx.warn("unknown easing '" + easing + "'; the key eases linearly");
    return true;
}

// Expects the name to be set in m and the armature's bones to be read already. Each faulty track,
// key or event is dropped on its own while the rest of the movement is kept.
void readMovement(const json& j, MovementData& m, const ArmatureData& a, const Context& outer)
{
    Context ctx = outer.with("movement '" + m.name + "'");
    animjson::readInt(j, "duration", m.duration, ctx);
    if (m.duration < 1 || m.duration > kMaxDuration) {
        ctx.warn("\"duration\" " + std::to_string(m.duration) + " is out of range; it is set to " +
                 std::to_string(std::clamp(m.duration, 1, kMaxDuration)));
        // The lower limit matters to playback, which divides by the duration when a loop wraps.
        m.duration = std::clamp(m.duration, 1, kMaxDuration);
    }
    animjson::readBool(j, "loop", m.loop, ctx);
    animjson::readInt(j, "durationTo", m.durationTo, ctx);
    if (m.durationTo < 0 || m.durationTo > kMaxDuration) {
        ctx.warn("\"durationTo\" is out of range; the movement starts without blending");
        m.durationTo = 0;
    }
    animjson::readBool(j, "tween", m.tween, ctx);

    if (j.contains("bones")) {
        const json& bones = j["bones"];
        if (!bones.is_object()) {
            ctx.warn("\"bones\" is not an object of key lists; the movement moves no bone");
        } else {
            for (auto it = bones.begin(); it != bones.end(); ++it) {
                const BoneData* bone = a.getBoneData(it.key());
                if (!bone) {
                    ctx.warn("keys for an unknown bone '" + it.key() + "' are skipped");
                    continue;
                }
                if (!it.value().is_array()) {
                    ctx.warn("the keys of bone '" + it.key() + "' are not a list; they are skipped");
                    continue;
                }
                MovementBoneData track;
                track.boneName = it.key();
                std::vector<std::pair<FrameData, KeyMarks>> keys;
                Context kctx = ctx.with("bone '" + it.key() + "'");
                for (const json& kj : it.value()) {
                    FrameData f;
                    KeyMarks km;
                    if (!readFrame(kj, f, km, static_cast<int>(bone->displays.size()), m.duration, kctx)) continue;
                    // One key naming a field is enough for the whole track to drive it. If no key
                    // does, playback leaves that property of the bone alone.
                    track.hasDisplay |= km.display;
                    track.hasZ |= km.z;
                    track.hasOpacity |= km.opacity;
                    track.hasColor |= km.color;
                    keys.emplace_back(f, km);
                }
                // A track must have a key, because sampling reads the first and the last one
                // without checking.
                if (keys.empty()) continue;
                // Sampling searches the keys by frame and needs them sorted. The stable sort keeps
                // file order among keys of one frame, which the next step depends on.
                std::stable_sort(keys.begin(), keys.end(),
                                 [](const auto& l, const auto& r) { return l.first.frame < r.first.frame; });
                // Two keys on one frame: the later in the file wins.
                std::vector<std::pair<FrameData, KeyMarks>> unique;
                for (auto& k : keys) {
                    // The later key replaces the earlier one entirely; their fields are not
                    // merged.
                    if (!unique.empty() && unique.back().first.frame == k.first.frame) unique.back() = k;
                    else unique.push_back(k);
                }
                // Carry the optional fields forward so that every key has them.
                FrameData prev;
                // Keys before the first one that names a display or z use the bone's own values.
                // For a bone with z 3 and keys on frames 0, 5 and 9 of which only the second names
                // z, as 7, the result is 3, 7, 7. Position, rotation and scale are not carried: a
                // key that omits them has the defaults.
                prev.displayIndex = bone->displayIndex;
                prev.zOrder = bone->zOrder;
                for (auto& k : unique) {
                    FrameData& f = k.first;
                    if (!k.second.display) f.displayIndex = prev.displayIndex;
                    if (!k.second.z) f.zOrder = prev.zOrder;
                    if (!k.second.opacity) f.opacity = prev.opacity;
                    if (!k.second.color) f.color = prev.color;
                    // Switching tweening off for the movement overrides every key; leaving it on
                    // keeps each key's own choice.
                    if (!m.tween) f.tween = false;
                    prev = f;
                    track.frames.push_back(f);
                }
                m.bones.push_back(std::move(track));
            }
        }
    }

    if (j.contains("events")) {
        const json& events = j["events"];
        if (!events.is_array()) {
            ctx.warn("\"events\" is not a list; the movement has no frame events");
        } else {
            for (const json& ej : events) {
                FrameEventData e;
                if (!ej.is_object() || !animjson::readInt(ej, "frame", e.frame, ctx) ||
                    !animjson::readString(ej, "name", e.name, ctx)) {
                    ctx.warn("a frame event needs \"frame\" and \"name\"; it is skipped");
                    continue;
                }
                // Unlike a key's frame, an event's frame is moved into range without a log line.
                e.frame = std::clamp(e.frame, 0, m.duration);
                if (animjson::readString(ej, "bone", e.boneName, ctx) && !a.getBoneData(e.boneName)) {
                    ctx.warn("frame event '" + e.name + "' names an unknown bone '" + e.boneName + "'");
                    // The event still fires, and its call-back gets a null bone.
                    e.boneName.clear();
                }
                m.events.push_back(std::move(e));
            }
            // Playback stops scanning at the first event beyond the current step, so the order
            // matters. Events on one frame stay in file order.
            std::stable_sort(m.events.begin(), m.events.end(),
                             [](const FrameEventData& l, const FrameEventData& r) { return l.frame < r.frame; });
        }
    }
}

// Returns null when the armature has no name or no list of bones. An empty bone list is accepted.
std::shared_ptr<ArmatureData> readArmature(const json& j, float frameRate, const Context& outer)
{
    if (!j.is_object() || !animjson::hasString(j, "name") || j["name"].get<std::string>().empty()) {
        outer.warn("an armature without a name is skipped");
        return nullptr;
    }
    auto a = std::make_shared<ArmatureData>();
    a->name = j["name"].get<std::string>();
    a->sourceFile = outer.file;
    a->frameRate = frameRate;
    Context ctx = outer.with("armature '" + a->name + "'");
    float rate = frameRate;
    if (animjson::readFloat(j, "frameRate", rate, ctx)) {
        // The armature's own rate takes precedence over the file's, but only within the range.
        if (rate >= 1 && rate <= 240) a->frameRate = rate;
        else ctx.warn("\"frameRate\" must lie in 1..240; it stays " + std::to_string(frameRate));
    }
    if (!j.contains("bones") || !j["bones"].is_array()) {
        ctx.warn("\"bones\" is missing or not a list; the armature is skipped");
        return nullptr;
    }
    for (const json& bj : j["bones"]) {
        BoneData b;
        if (!readBone(bj, b, ctx)) continue;
        // The first bone of a name wins. The index filled here serves this check and is rebuilt by
        // orderBones() once the order is final.
        if (a->boneIndex.count(b.name)) {
            ctx.warn("a second bone named '" + b.name + "' is skipped");
            continue;
        }
        a->boneIndex[b.name] = a->bones.size();
        a->bones.push_back(std::move(b));
    }
    orderBones(*a, ctx);

    if (j.contains("movements")) {
        const json& list = j["movements"];
        if (!list.is_array()) {
            ctx.warn("\"movements\" is not a list; the armature has no movement");
        } else {
            for (const json& mj : list) {
                MovementData m;
                if (!mj.is_object() || !animjson::hasString(mj, "name") || mj["name"].get<std::string>().empty()) {
                    ctx.warn("a movement without a name is skipped");
                    continue;
                }
                m.name = mj["name"].get<std::string>();
                // Looks only at the movements accepted so far, so the first of a name wins here
                // too.
                if (a->getMovement(m.name)) {
                    ctx.warn("a second movement named '" + m.name + "' is skipped");
                    continue;
                }
                readMovement(mj, m, *a, ctx);
                a->movements.push_back(std::move(m));
            }
        }
    }
    return a;
}

} // namespace

// Maps progress from 0 to 1 onto a curve that also starts at 0 and ends at 1, apart from float
// rounding, so eased motion still meets both keys. Progress outside the range is clamped first.
float applyEasing(TweenEasing easing, float t)
{
    constexpr float kPi = 3.14159265358979323846f;
    t = std::clamp(t, 0.f, 1.f);
    switch (easing) {
    case TweenEasing::Linear: return t;
    // At t = 0.25, QuadIn gives 0.0625, QuadOut 0.4375 and QuadInOut 0.125.
    case TweenEasing::QuadIn: return t * t;
    case TweenEasing::QuadOut: return t * (2 - t);
    // Both halves give 0.5 at t = 0.5, so the curve has no jump where they meet.
    case TweenEasing::QuadInOut: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case TweenEasing::SineIn: return 1 - std::cos(t * kPi / 2);
    case TweenEasing::SineOut: return std::sin(t * kPi / 2);
    case TweenEasing::SineInOut: return 0.5f * (1 - std::cos(t * kPi));
    }
    // Reached only with a value that is none of the listed easings.
    return t;
}

const MovementBoneData* MovementData::getBoneTrack(const std::string& bone) const
{
    for (const MovementBoneData& t : bones)
        if (t.boneName == bone) return &t;
    return nullptr;
}

const BoneData* ArmatureData::getBoneData(const std::string& bone) const
{
    auto it = boneIndex.find(bone);
    // The pointer leads into the bone list and holds only until that list is changed; the same
    // goes for getMovement() and the movement list.
    return it == boneIndex.end() ? nullptr : &bones[it->second];
}

const MovementData* ArmatureData::getMovement(const std::string& movement) const
{
    int i = getMovementIndex(movement);
    return i < 0 ? nullptr : &movements[static_cast<size_t>(i)];
}

// Searches from the front and returns -1 for an unknown name, which getMovement() turns into null.
int ArmatureData::getMovementIndex(const std::string& movement) const
{
    for (size_t i = 0; i < movements.size(); ++i)
        if (movements[i].name == movement) return static_cast<int>(i);
    return -1;
}

// Returns null, after logging, when nothing usable can be read, so a returned file holds at least
// one armature.
std::shared_ptr<ArmatureFileData> parseArmatureFile(const std::string& text, const std::string& fileName)
{
    Context ctx{"Armature", fileName, ""};
    json root;
    if (!animjson::parse(text, root, ctx)) return nullptr;
    if (!root.is_object() || !root.contains("armatures") || !root["armatures"].is_array()) {
        ctx.error("the file holds no \"armatures\" list");
        return nullptr;
    }
    float frameRate = 24;
    // The range is checked only if a value was read; otherwise 24 stays. Each armature starts from
    // this rate and may set its own.
    if (animjson::readFloat(root, "frameRate", frameRate, ctx) && (frameRate < 1 || frameRate > 240)) {
        ctx.warn("\"frameRate\" must lie in 1..240; 24 is used");
        frameRate = 24;
    }
    auto file = std::make_shared<ArmatureFileData>();
    file->file = fileName;
    for (const json& aj : root["armatures"]) {
        auto a = readArmature(aj, frameRate, ctx);
        if (!a) continue;
        bool dup = false;
        // Compares with the armatures already kept, so the first of a name in the file stays.
        for (const auto& other : file->armatures) dup |= other->name == a->name;
        if (dup) {
            ctx.warn("a second armature named '" + a->name + "' is skipped");
            continue;
        }
        file->armatures.push_back(std::move(a));
    }
    if (file->armatures.empty()) {
        ctx.error("the file holds no usable armature");
        return nullptr;
    }
    return file;
}

} // namespace eng

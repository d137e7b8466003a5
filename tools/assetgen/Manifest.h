// The manifests: JSON files that say which images and sounds the generator
// makes. docs/assets.md describes the format; this reads and checks it.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace assetgen {

using json = nlohmann::json;

// A mistake in a manifest, with the file and entry it was found in.
class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where one output of an entry stands in the entry's range: its number n
// (the value "{n}" becomes) and t, 0 for the first and 1 for the last.
struct Item {
    long n = 1;
    double t = 0;
};

struct Job {
    std::string path;  // output path in the asset tree
    json spec;         // the manifest entry
    Item item;
    std::string where; // "manifest/x.json: images[3]", for messages
};

struct Manifest {
    std::vector<Job> images;
    std::vector<Job> sounds;
};

// Reads every *.json of the folder, in name order.
Manifest readManifests(const std::string& dir);

// Fails unless the path is relative, plain ('/' between folders, no '.' or
// '..') and under content/, studio/ or sound/.
void checkTreePath(const std::string& path, const std::string& where);

// Replaces "{n}" by the item number.
std::string expand(const std::string& text, const Item& item);

struct RGBA {
    double r = 0, g = 0, b = 0, a = 1;
};

// A number, or {"from": a, "to": b} taken along the entry's range.
double number(const json& v, const Item& item, const std::string& what);
// "#rgb", "#rrggbb", "#rrggbbaa", a few names, {"h","s","l","a"} (each a number
// or a from/to pair), or "distinct": a hue of its own for each item number.
RGBA colour(const json& v, const Item& item, const std::string& what);
// Fails on keys not in the list, so that a misspelt key is not silently ignored.
void checkKeys(const json& object, const std::vector<std::string>& allowed, const std::string& what);

} // namespace assetgen

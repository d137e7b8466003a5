// assetgen: draws the game's placeholder images, makes its sounds and copies
// its plain data files into the asset tree the game reads.
//
//   assetgen --manifests DIR --files DIR --layouts DIR --out DIR --index FILE
//
// docs/assets.md describes the manifests. Layout sources are compiled by flatc
// in their own build step; the generator only takes their outputs' names into
// its checks and its index.
#include "tools/assetgen/Manifest.h"
#include "tools/assetgen/Painter.h"
#include "tools/assetgen/Tone.h"
#include "tools/assetgen/Tree.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// An option that was not given stays empty. files and layouts may stay so, and their steps then
// add nothing.
struct Args {
    std::string manifests, files, layouts, out, index;
};

bool parseArgs(int argc, char** argv, Args& a)
{
    // Options come in pairs, so a trailing "--out" with no value fails, as does an unknown name. A
    // repeated option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        if (i + 1 >= argc) return false;
        std::string v = argv[++i];
        if (k == "--manifests") a.manifests = v;
        else if (k == "--files") a.files = v;
        else if (k == "--layouts") a.layouts = v;
        else if (k == "--out") a.out = v;
        else if (k == "--index") a.index = v;
        else return false;
    }
    return !a.manifests.empty() && !a.out.empty() && !a.index.empty();
}

// Plain files are copied as they are, under the same path.
void addPlainFiles(const std::string& dir, Tree& tree)
{
    // With an error code, a missing folder counts as having no plain files instead of throwing.
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        std::string name = it->path().filename().string();
        // Dot names are skipped. For a folder, the pending descent must be cancelled too, or the
        // next step of the iterator would still visit what is inside it.
        if (!name.empty() && name[0] == '.') {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        // The generic form has forward slashes on every platform, which the prefix tests below and
        // the tree's keys rely on.
        std::string rel = fs::relative(it->path(), dir).generic_string();
        std::string source = "files/" + rel;
        if (rel.rfind("content/", 0) != 0 && rel.rfind("studio/", 0) != 0 && rel.rfind("sound/", 0) != 0)
            throw ManifestError(source + ": plain files go under files/content/, files/studio/ or files/sound/");
        std::ifstream in(it->path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that failed to open yields no bytes and sets the fail state without end-of-file;
        // without this test it would enter the tree as an empty asset.
        if (!in && !in.eof()) throw ManifestError(source + ": cannot be read");
        tree.add(rel, std::move(bytes), source);
    }
}

// Each layout source <path>.json becomes <path>.csb in the tree.
size_t addLayouts(const std::string& dir, Tree& tree)
{
    // The same walk as for plain files, but no content is read: just the output name is taken. The
    // count returned lets main tell layouts from plain files in its summary.
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return 0;
    size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        std::string rel = fs::relative(it->path(), dir).generic_string();
        std::string source = "layouts/" + rel;
        if (it->path().extension() != ".json")
            throw ManifestError(source + ": layout sources are .json files (compiled to .csb)");
        // The 5 is the length of ".json", which the extension test above guarantees:
        // "ui/menu.json" has 12 characters, keeps the first 7 and becomes "ui/menu.csb".
        std::string out = rel.substr(0, rel.size() - 5) + ".csb";
        checkTreePath(out, source);
        tree.reserve(out, source);
        ++count;
    }
    return count;
}

} // namespace

// Exits with 0 on success, 1 when generating fails and 2 on bad arguments.
int main(int argc, char** argv)
{
    Args args;
    if (!parseArgs(argc, argv, args)) {
        std::fprintf(stderr, "usage: assetgen --manifests DIR [--files DIR] [--layouts DIR] --out DIR --index FILE\n");
        return 2;
    }
    try {
        // The order matters: the output folder is first touched in commit, so an exception from
        // reading, painting, sound making or the checks leaves it as it was. checkOnePlace needs
        // the full tree, layouts included, to see clashes between kinds.
        Manifest manifest = readManifests(args.manifests);
        Tree tree;
        for (const Job& job : manifest.images) tree.add(job.path, paintImage(job), job.where);
        for (const Job& job : manifest.sounds) tree.add(job.path, makeSound(job), job.where);
        addPlainFiles(args.files, tree);
        size_t layouts = addLayouts(args.layouts, tree);
        tree.checkOnePlace();
        WriteReport r = tree.commit(args.out, args.index);
        // Plain files are what remains of the tree's size: 10 entries with 4 images, 3 sounds and
        // 1 layout leave 2. This holds because add throws on a duplicate, so each job and layout
        // accounts for exactly one entry.
        std::printf("assetgen: %zu images, %zu sounds, %zu plain files, %zu layouts in %s (%zu written, %zu removed)\n",
                    manifest.images.size(), manifest.sounds.size(),
                    tree.size() - manifest.images.size() - manifest.sounds.size() - layouts, layouts,
                    args.out.c_str(), r.written, r.removed);
    } catch (const ManifestError& e) {
        std::fprintf(stderr, "assetgen: error: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        // Catches the rest, such as filesystem errors thrown while walking folders or renaming
        // files.
        std::fprintf(stderr, "assetgen: error: %s\n", e.what());
        return 1;
    }
    return 0;
}

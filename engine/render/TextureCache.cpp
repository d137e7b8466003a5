#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scheduler/Scheduler.h"

#include <memory>
#include <thread>
#include <vector>

namespace eng {

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() { removeAllTextures(); }

std::string TextureCache::keyFor(const std::string& path) const
{
    return FileUtils::getInstance()->fullPathForFilename(path);
}

Texture2D* TextureCache::addImage(const std::string& path)
{
    std::string key = keyFor(path);
    if (key.empty()) {
        logError("TextureCache: file not found '%s'", path.c_str());
        return nullptr;
    }
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;
    Image image;
    if (!image.initWithImageFile(key)) return nullptr;
    auto* tex = new Texture2D();
    if (!tex->initWithImage(&image)) {
        logError("TextureCache: cannot make a texture of '%s'", key.c_str());
        tex->release();
        return nullptr;
    }
    tex->setPath(key);
    _textures[key] = tex;
    return tex;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    if (!image) return nullptr;
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;
    auto* tex = new Texture2D();
    if (!tex->initWithImage(image)) {
        tex->release();
        return nullptr;
    }
    tex->setPath(key);
    _textures[key] = tex;
    return tex;
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback)
{
    std::string key = keyFor(path);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!key.empty() && _textures.count(key)) {
        Texture2D* tex = _textures[key];
        scheduler->performFunctionInMainThread([callback, tex] { if (callback) callback(tex); });
        return;
    }
    ++_pendingAsync;
    std::vector<uint8_t> bytes;
    bool found = !key.empty() && FileUtils::getInstance()->readFile(key, bytes);
    // Decoding is the slow part and needs no GL; upload happens on the main thread.
    std::thread([this, scheduler, key, path, callback, found, bytes = std::move(bytes)]() mutable {
        auto image = std::make_shared<Image>();
        bool ok = found && image->initWithImageData(bytes.data(), bytes.size(), key);
        scheduler->performFunctionInMainThread([this, image, ok, key, path, callback] {
            --_pendingAsync;
            Texture2D* tex = nullptr;
            if (!ok) {
                logError("TextureCache: async load failed for '%s'", path.c_str());
            } else if (_textures.count(key)) {
                tex = _textures[key];
            } else {
                tex = new Texture2D();
                if (tex->initWithImage(image.get())) {
                    tex->setPath(key);
                    _textures[key] = tex;
                } else {
                    tex->release();
                    tex = nullptr;
                }
            }
            if (callback) callback(tex);
        });
    }).detach();
}

void TextureCache::waitForQuit()
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    for (int i = 0; i < 2000 && _pendingAsync > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scheduler->update(0);
    }
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;
    std::string full = keyFor(key);
    it = _textures.find(full);
    return it == _textures.end() ? nullptr : it->second;
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures()
{
    for (auto& kv : _textures) kv.second->release();
    _textures.clear();
}

void TextureCache::removeTexture(Texture2D* texture)
{
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            texture->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto it = _textures.find(keyFor(key));
    if (it == _textures.end()) it = _textures.find(key);
    if (it == _textures.end()) return;
    it->second->release();
    _textures.erase(it);
}

size_t TextureCache::getTotalBytes() const
{
    size_t n = 0;
    for (auto& kv : _textures) n += kv.second->getBytes();
    return n;
}

} // namespace eng

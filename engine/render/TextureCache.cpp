#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/RenderTarget.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/scheduler/Scheduler.h"

#include <memory>
#include <utility>

namespace eng {

TextureCache::TextureCache(Scheduler* scheduler) : _scheduler(scheduler) {}

TextureCache::~TextureCache()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
        _jobs.clear();
    }
    _wake.notify_all();
    if (_worker.joinable()) _worker.join();
    removeAllTextures();
}

std::string TextureCache::keyFor(const std::string& path) const
{
    return FileUtils::getInstance()->fullPathForFilename(path);
}

Texture2D* TextureCache::makeTexture(Image* image, const std::string& key)
{
    auto* tex = new Texture2D();
    if (!tex->initWithImage(image)) {
        logError("TextureCache: cannot make a texture of '%s'", key.c_str());
        tex->release();
        return nullptr;
    }
    tex->setPath(key);
    _textures[key] = tex;
    return tex;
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
    return makeTexture(&image, key);
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    if (!image) return nullptr;
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;
    return makeTexture(image, key);
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback)
{
    Scheduler* scheduler = _scheduler;
    std::string key = keyFor(path);
    if (key.empty()) {
        logError("TextureCache: file not found '%s'", path.c_str());
        scheduler->performFunctionInMainThread([callback] { if (callback) callback(nullptr); });
        return;
    }
    if (_textures.count(key)) {
        // Loaded already: answer in the next frame as a decode would.
        scheduler->performFunctionInMainThread([this, key, callback] {
            auto it = _textures.find(key);
            if (it == _textures.end()) {
                addImageAsync(key, callback); // dropped meanwhile: load again
                return;
            }
            if (callback) callback(it->second);
        });
        return;
    }
    auto& waiting = _waiting[key];
    waiting.push_back(callback);
    if (waiting.size() > 1) return; // on its way already

    Job job;
    job.key = key;
    if (!FileUtils::getInstance()->readFile(key, job.bytes)) job.bytes.clear();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _jobs.push_back(std::move(job));
        if (!_worker.joinable()) {
            _quit = false;
            _worker = std::thread([this] { workerLoop(); });
        }
    }
    _wake.notify_one();
}

void TextureCache::workerLoop()
{
    Scheduler* scheduler = _scheduler;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _quit || !_jobs.empty(); });
            if (_jobs.empty()) return; // quitting
            job = std::move(_jobs.front());
            _jobs.pop_front();
            _busy = true;
        }
        // Decoding is the slow part and needs no GL; the upload waits for the main thread.
        auto decoded = std::make_shared<Image::Decoded>();
        bool ok = !job.bytes.empty() && Image::decode(job.bytes.data(), job.bytes.size(), *decoded);
        if (!ok) decoded.reset();
        std::string key = std::move(job.key);
        scheduler->performFunctionInMainThread([this, key, decoded] { finishAsync(key, decoded.get()); });
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _busy = false;
        }
        _idle.notify_all();
    }
}

void TextureCache::finishAsync(const std::string& key, Image::Decoded* decoded)
{
    std::vector<std::function<void(Texture2D*)>> callbacks;
    auto w = _waiting.find(key);
    if (w != _waiting.end()) {
        callbacks.swap(w->second);
        _waiting.erase(w);
    }
    Texture2D* tex = nullptr;
    Image image;
    if (!decoded || !image.initWithDecoded(std::move(*decoded), key)) {
        logError("TextureCache: cannot load '%s' (unreadable, or not a valid PNG or JPEG)", key.c_str());
    } else {
        auto it = _textures.find(key);
        tex = it != _textures.end() ? it->second : makeTexture(&image, key);
    }
    for (auto& cb : callbacks)
        if (cb) cb(tex);
}

void TextureCache::waitForAsyncDecodes()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
}

void TextureCache::waitForQuit()
{
    waitForAsyncDecodes();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    if (_worker.joinable()) _worker.join();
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
    // Buffers kept for the next capture go with the scene's textures.
    RenderTarget::purgeSpares();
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
    RenderTarget::purgeSpares();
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

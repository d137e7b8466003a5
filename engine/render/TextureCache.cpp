/*
 * Keeps one texture per key and loads pictures either at once on the main thread or through a
 * worker that only decodes, leaving the GL upload to the main thread. A background request marks
 * its key in _waiting and queues the file's bytes in _jobs; the result returns through _decoded to
 * drainDecoded, which leads to a texture or, for a prefetch, to pixels parked in _ready. A
 * synchronous load looks through these stages and takes over the work it finds. The mutex covers
 * what the worker shares, while _textures, _ready and _waiting are used without it.
 */
#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/RenderTarget.h"
#include "engine/scheduler/Scheduler.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace eng {

TextureCache::TextureCache(Scheduler* scheduler) : _scheduler(scheduler) {}

TextureCache::~TextureCache()
{
    {
        // With the queue emptied, the worker leaves after the picture in hand; it must be joined
        // before the members it uses are destroyed.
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
    // The reference that comes with new becomes the cache's own, so there is no retain here. The
    // key must not be in _textures yet, or the old entry would be overwritten without a release.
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
    if (_ready.count(key)) return takeReady(key);
    if (_waiting.count(key)) return takeOverDecode(key);
    if (_mainThreadDecodeObserver) _mainThreadDecodeObserver(key);
    Image image;
    if (!image.initWithImageFile(key)) return nullptr;
    image.premultiplyAlpha(); // in place: the texture needs no copy of its own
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
    // Uploading the kept pixels puts the texture in _textures, so the check below answers the
    // request. If that fails, the entry is gone and the file is queued for a fresh decode.
    if (_ready.count(key)) takeReady(key);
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
    // Must be read before the next line, since operator[] creates the entry and would make a new
    // key look already queued.
    bool onItsWay = _waiting.count(key) > 0;
    Waiters& waiting = _waiting[key];
    waiting.callbacks.push_back(callback);
    // Turns a running prefetch into a real load: finishAsync then makes a texture instead of
    // keeping the pixels.
    waiting.asyncCaller = true;
    if (!onItsWay) queueDecode(key);
}

void TextureCache::prefetch(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        std::string key = keyFor(path);
        if (key.empty() || _textures.count(key) || _ready.count(key) || _waiting.count(key)) continue;
        _waiting[key]; // no call-back: the texture stays in the cache
        queueDecode(key);
    }
}

void TextureCache::queueDecode(const std::string& key)
{
    Job job;
    job.key = key;
    // The file is read on the calling thread, so the worker handles only memory. An unreadable
    // file still travels as an empty job, which becomes a null result, so its waiters get an
    // answer.
    if (!FileUtils::getInstance()->readFile(key, job.bytes)) job.bytes.clear();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _jobs.push_back(std::move(job));
        // The thread starts with the first job. Once waitForQuit has joined it, it is no longer
        // joinable, so a later job clears _quit and starts a new one.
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
            _decoding = job.key;
            _busy = true;
        }
        // Decoding and premultiplying are the slow part and need no GL; the
        // upload waits for the main thread.
        auto decoded = std::make_shared<Image::Decoded>();
        if (!job.bytes.empty() && Image::decode(job.bytes.data(), job.bytes.size(), *decoded))
            Image::premultiply(*decoded);
        else
            decoded.reset();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // The result is stored and _decoding cleared under one lock, so takeOverDecode finds
            // the result as soon as its wait ends.
            _decoded[job.key] = std::move(decoded);
            _decoding.clear();
            _busy = false;
        }
        scheduler->performFunctionInMainThread([this] { drainDecoded(); });
        _idle.notify_all();
    }
}

void TextureCache::drainDecoded()
{
    std::map<std::string, std::shared_ptr<Image::Decoded>> done;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Swapping the map out lets call-backs run without the lock; one that requests another
        // file locks _mutex again in queueDecode and would otherwise deadlock.
        done.swap(_decoded);
    }
    for (auto& kv : done) finishAsync(kv.first, kv.second.get());
}

void TextureCache::finishAsync(const std::string& key, Image::Decoded* decoded)
{
    Waiters waiters;
    auto w = _waiting.find(key);
    if (w != _waiting.end()) {
        // The entry goes before the call-backs run, so one that asks for the same file again
        // starts a new request rather than joining a finished one.
        waiters = std::move(w->second);
        _waiting.erase(w);
    }
    auto it = _textures.find(key);
    if (!waiters.asyncCaller && it == _textures.end()) {
        // Only a prefetch asked: keep the pixels for the load that needs them.
        if (decoded) keepReady(key, std::move(*decoded));
        return;
    }
    Texture2D* tex = nullptr;
    Image image;
    if (it != _textures.end()) {
        tex = it->second;
    } else if (decoded && image.initWithDecoded(std::move(*decoded), key)) {
        tex = makeTexture(&image, key);
    } else {
        logError("TextureCache: cannot load '%s' (unreadable, or not a valid PNG or JPEG)", key.c_str());
    }
    for (auto& cb : waiters.callbacks)
        if (cb) cb(tex);
}

void TextureCache::keepReady(const std::string& key, Image::Decoded&& decoded)
{
    size_t bytes = decoded.pixels.size();
    // Refusing a picture larger than the whole budget also makes the loop below end, at the latest
    // when _ready is empty. Example: with a 24 MiB budget, 12 and 8 MiB kept and 6 MiB coming, the
    // sum of 26 is too much, so the older 12 go and 14 MiB are held afterwards.
    if (bytes > _prefetchBudget) return;
    while (_readyBytes + bytes > _prefetchBudget) {
        auto oldest = std::min_element(_ready.begin(), _ready.end(),
                                       [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        _readyBytes -= oldest->second.decoded.pixels.size();
        _ready.erase(oldest);
    }
    Ready& r = _ready[key];
    r.decoded = std::move(decoded);
    r.order = ++_readyOrder;
    _readyBytes += bytes;
}

Texture2D* TextureCache::takeReady(const std::string& key)
{
    // The key must be in _ready, as the iterator is used unchecked. The byte count is lowered
    // while the local still holds the pixels, before they move into the image.
    auto r = _ready.find(key);
    Image::Decoded decoded = std::move(r->second.decoded);
    _readyBytes -= decoded.pixels.size();
    _ready.erase(r);
    Image image;
    if (!image.initWithDecoded(std::move(decoded), key)) return nullptr;
    return makeTexture(&image, key);
}

Texture2D* TextureCache::takeOverDecode(const std::string& key)
{
    std::vector<uint8_t> bytes;
    std::shared_ptr<Image::Decoded> decoded;
    bool haveDecoded = false;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // A job not yet started is pulled out with its bytes, so the main thread decodes it now
        // instead of waiting behind the files ahead of it.
        auto queued = std::find_if(_jobs.begin(), _jobs.end(), [&](const Job& j) { return j.key == key; });
        if (queued != _jobs.end()) {
            bytes = std::move(queued->bytes);
            _jobs.erase(queued);
        } else {
            // Being decoded or done: wait for the worker rather than decode it twice.
            _idle.wait(lock, [&] { return _decoding != key; });
            auto done = _decoded.find(key);
            if (done != _decoded.end()) {
                decoded = std::move(done->second);
                _decoded.erase(done);
                haveDecoded = true;
            }
        }
    }
    Texture2D* tex = nullptr;
    Image image;
    if (haveDecoded) {
        if (decoded && image.initWithDecoded(std::move(*decoded), key)) tex = makeTexture(&image, key);
        else logError("TextureCache: cannot load '%s' (unreadable, or not a valid PNG or JPEG)", key.c_str());
    } else {
        // No bytes are at hand when the earlier read failed, or when drainDecoded has already
        // swapped the results out and one file's call-back asks for another of that batch; the
        // file is then read again.
        if (bytes.empty()) FileUtils::getInstance()->readFile(key, bytes);
        if (_mainThreadDecodeObserver) _mainThreadDecodeObserver(key);
        if (image.initWithImageData(bytes.data(), bytes.size(), key)) {
            image.premultiplyAlpha();
            tex = makeTexture(&image, key);
        }
    }
    serveWaitersNextFrame(key);
    return tex;
}

void TextureCache::serveWaitersNextFrame(const std::string& key)
{
    auto w = _waiting.find(key);
    if (w == _waiting.end()) return;
    auto callbacks = std::move(w->second.callbacks);
    _waiting.erase(w);
    if (callbacks.empty()) return;
    // Deferred so that the call-backs do not run inside the synchronous load that took over the
    // decode.
    _scheduler->performFunctionInMainThread([this, key, callbacks] {
        auto it = _textures.find(key);
        for (auto& cb : callbacks) {
            if (it == _textures.end()) addImageAsync(key, cb); // failed or dropped meanwhile: try again
            else if (cb) cb(it->second);
        }
    });
}

void TextureCache::waitForAsyncDecodes()
{
    std::unique_lock<std::mutex> lock(_mutex);
    // An empty queue is not enough, because the last job leaves it before its decoding starts;
    // _busy covers that time.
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
    // The key is tried as given first, because addImage with an Image stores it unresolved.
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
    // Decodes on their way are not cancelled: _waiting and _jobs stay, so their results can still
    // arrive after this call.
    _ready.clear();
    _readyBytes = 0;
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
    // Mipmaps add a third: 256 by 256 pixels count 262144 bytes without them and 349525 with.
    // Pixels in _ready are left out.
    for (auto& kv : _textures) n += kv.second->getBytes();
    return n;
}

} // namespace eng

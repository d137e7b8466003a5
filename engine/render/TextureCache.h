#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.h"

namespace eng {

class Scheduler;
class Texture2D;

// Textures by resolved file path. The cache holds one reference; a texture that
// a sprite, a frame or a skin still holds keeps living after the cache lets it
// go, so dropping textures never frees one that is still drawn.
class TextureCache {
public:
    // Decoded pictures reach the main thread through the scheduler's main-thread queue.
    explicit TextureCache(Scheduler* scheduler);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Null (with a log line naming the file) when the file is missing or corrupt.
    Texture2D* addImage(const std::string& path);
    Texture2D* addImage(Image* image, const std::string& key);
    // Decodes on a worker thread; the call-back runs on the main thread at the
    // start of a later frame, with null (and a log line naming the file) when
    // the file is missing or corrupt. Requests for a file already on its way
    // share one decoding.
    void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    // Decodes the files on the worker ahead of their use and keeps the pixels
    // (not textures: dropping unused textures leaves them alone), so that a
    // load later only uploads. Quiet: a file that fails here is logged by the
    // load that needs it. A file asked for while its decoding is queued or
    // running is decoded once. At most the budget's bytes are kept, the
    // oldest going first; dropping all textures drops them too.
    void prefetch(const std::vector<std::string>& paths);
    size_t getPrefetchedBytes() const { return _readyBytes; }
    void setPrefetchBudget(size_t bytes) { _prefetchBudget = bytes; }
    static constexpr size_t kDefaultPrefetchBudget = 24u << 20; // the largest scene's pictures
    Texture2D* getTextureForKey(const std::string& key) const;

    // Called with the resolved path each time a file is decoded on the main
    // thread (a synchronous load that no prefetch served).
    void setMainThreadDecodeObserver(std::function<void(const std::string&)> observer)
    {
        _mainThreadDecodeObserver = std::move(observer);
    }

    // Drops the textures nothing but the cache holds.
    void removeUnusedTextures();
    // Drops the cache's hold on every texture.
    void removeAllTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);

    size_t getTextureCount() const { return _textures.size(); }
    // Bytes of GL memory of the textures the cache holds (mipmaps counted).
    size_t getTotalBytes() const;

    // Blocks until the worker has decoded everything asked so far (no sleeping);
    // the call-backs still arrive with the next frame.
    void waitForAsyncDecodes();
    // Requests whose call-backs have not run yet.
    size_t getPendingAsyncCount() const { return _waiting.size(); }
    // Finishes the queued decodes and stops the worker (shutdown).
    void waitForQuit();

private:
    Scheduler* _scheduler;
    struct Job {
        std::string key;
        std::vector<uint8_t> bytes;
    };

    struct Waiters {
        std::vector<std::function<void(Texture2D*)>> callbacks;
        bool asyncCaller = false; // false while only a prefetch asked: no call-back, no log
    };

    std::string keyFor(const std::string& path) const;
    Texture2D* makeTexture(Image* image, const std::string& key);
    void queueDecode(const std::string& key);
    void workerLoop();
    void drainDecoded();
    void finishAsync(const std::string& key, Image::Decoded* decoded);
    // A synchronous load of a file on its way: takes its decoding over.
    Texture2D* takeOverDecode(const std::string& key);
    Texture2D* takeReady(const std::string& key);
    void keepReady(const std::string& key, Image::Decoded&& decoded);
    void serveWaitersNextFrame(const std::string& key);

    std::map<std::string, Texture2D*> _textures;
    std::function<void(const std::string&)> _mainThreadDecodeObserver;

    // Main thread only: prefetched pixels not asked for yet, oldest first by number.
    struct Ready {
        Image::Decoded decoded;
        uint64_t order = 0;
    };
    std::map<std::string, Ready> _ready;
    size_t _readyBytes = 0;
    size_t _prefetchBudget = kDefaultPrefetchBudget;
    uint64_t _readyOrder = 0;

    // Main thread only: who waits for which file.
    std::map<std::string, Waiters> _waiting;
    // Shared with the worker.
    std::thread _worker;
    std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::deque<Job> _jobs;
    std::string _decoding;                                      // the worker's current file
    std::map<std::string, std::shared_ptr<Image::Decoded>> _decoded; // done, not yet taken (null: failed)
    bool _busy = false;
    bool _quit = false;
};

} // namespace eng

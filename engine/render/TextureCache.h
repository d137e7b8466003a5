#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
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
    Texture2D* getTextureForKey(const std::string& key) const;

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

    std::string keyFor(const std::string& path) const;
    Texture2D* makeTexture(Image* image, const std::string& key);
    void workerLoop();
    void finishAsync(const std::string& key, Image::Decoded* decoded);

    std::map<std::string, Texture2D*> _textures;

    // Main thread only: who waits for which file.
    std::map<std::string, std::vector<std::function<void(Texture2D*)>>> _waiting;
    // Shared with the worker.
    std::thread _worker;
    std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::deque<Job> _jobs;
    bool _busy = false;
    bool _quit = false;
};

} // namespace eng

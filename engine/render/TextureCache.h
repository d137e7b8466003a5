#pragma once

#include <functional>
#include <map>
#include <string>

namespace eng {

class Image;
class Texture2D;

// Textures by resolved file path. The cache holds one reference; a texture that
// a sprite still shows keeps living after the cache lets it go.
class TextureCache {
public:
    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Null (with a log line naming the file) when the file is missing or corrupt.
    Texture2D* addImage(const std::string& path);
    Texture2D* addImage(Image* image, const std::string& key);
    // Decodes on a worker thread; the call-back runs on the main thread (null on failure).
    void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    Texture2D* getTextureForKey(const std::string& key) const;

    void removeUnusedTextures();
    void removeAllTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);

    size_t getTextureCount() const { return _textures.size(); }
    size_t getTotalBytes() const;
    // Waits for pending async loads (tests and shutdown).
    void waitForQuit();

private:
    std::string keyFor(const std::string& path) const;
    std::map<std::string, Texture2D*> _textures;
    int _pendingAsync = 0;
};

} // namespace eng

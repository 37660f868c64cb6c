#pragma once
// Named textures of one window. The editor loads premultiplied RGBA images
// under a name and holds a handle; the painter uploads new textures before it
// draws and deletes the ones whose handles went. A handle outliving its
// window's store (the editor keeps its state across window openings) points
// at nothing and releases nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/gui/geometry.h"

namespace qb::gui {

using TextureId = ImTextureID;

// The atlas texture of the window's fonts always has this key.
inline constexpr std::uint64_t FONT_TEXTURE_KEY = 1;
inline TextureId texture_id_of(std::uint64_t key) {
    return reinterpret_cast<TextureId>(static_cast<std::uintptr_t>(key));
}
inline std::uint64_t key_of(TextureId id) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(id)); }

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // premultiplied, rows top to bottom
};

enum class TextureFilter : std::uint8_t { Linear, Nearest };
enum class TextureWrap : std::uint8_t { ClampToEdge, Repeat };

struct TextureOptions {
    TextureFilter magnification = TextureFilter::Linear;
    TextureFilter minification = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::ClampToEdge;
    bool mipmaps = false;
};

class TextureStore;

class TextureHandle {
  public:
    TextureHandle() = default;
    TextureHandle(std::weak_ptr<TextureStore> store, std::uint64_t key, Vec2 size)
        : store_(std::move(store)), key_(key), size_(size) {}
    TextureHandle(TextureHandle&& other) noexcept { *this = std::move(other); }
    TextureHandle& operator=(TextureHandle&& other) noexcept;
    TextureHandle(const TextureHandle&) = delete;
    TextureHandle& operator=(const TextureHandle&) = delete;
    ~TextureHandle() { release(); }

    TextureId id() const { return texture_id_of(key_); }
    std::uint64_t key() const { return key_; }
    Vec2 size() const { return size_; }
    // Frees the texture in its store, if the store still exists.
    void release();

  private:
    std::weak_ptr<TextureStore> store_;
    std::uint64_t key_ = 0;
    Vec2 size_;
};

class TextureStore : public std::enable_shared_from_this<TextureStore> {
  public:
    struct Texture {
        std::string name;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        TextureOptions options;
        std::vector<std::uint8_t> pending_rgba;  // until the painter uploads it
    };

    static std::shared_ptr<TextureStore> create() { return std::shared_ptr<TextureStore>(new TextureStore()); }

    TextureHandle load(std::string name, Image image, TextureOptions options);
    void free(std::uint64_t key);

    // For the painter: textures waiting for their upload (their pixels are
    // handed over), and keys freed since the last call.
    std::vector<std::pair<std::uint64_t, Texture*>> take_uploads();
    std::vector<std::uint64_t> take_freed();

    const Texture* find(std::uint64_t key) const;
    std::size_t size() const { return textures_.size(); }

  private:
    TextureStore() = default;
    std::map<std::uint64_t, Texture> textures_;
    std::vector<std::uint64_t> uploads_;
    std::vector<std::uint64_t> freed_;
};

}  // namespace qb::gui

/*
 * Keeps one window's textures in a map under process-unique keys. Each new key is queued for
 * upload and each freed key for deletion, until the painter takes them. Handles hold the store
 * weakly and free their key when released, moved over or destroyed.
 */
#include "platform/gui/textures.h"

#include <algorithm>
#include <atomic>

namespace qb::gui {

TextureHandle& TextureHandle::operator=(TextureHandle&& other) noexcept {
    // The handle releases its own texture before taking the other's. The source is emptied so its
    // destructor frees nothing.
    if (this != &other) {
        release();
        store_ = std::move(other.store_);
        key_ = other.key_;
        size_ = other.size_;
        other.store_.reset();
        other.key_ = 0;
    }
    return *this;
}

void TextureHandle::release() {
    // Once the store is gone, lock yields null and nothing is freed.
    if (auto store = store_.lock()) store->free(key_);
    store_.reset();
    key_ = 0;
}

namespace {
// Keys are unique in the process, so a handle never names a texture of
// another window, or a later texture of its own window's store.
std::atomic<std::uint64_t> g_next_key{FONT_TEXTURE_KEY + 1};
}  // namespace

TextureHandle TextureStore::load(std::string name, Image image, TextureOptions options) {
    // Relaxed ordering is enough because only the key's uniqueness matters. Starting past
    // FONT_TEXTURE_KEY keeps loaded keys apart from the font atlas.
    const std::uint64_t key = g_next_key.fetch_add(1, std::memory_order_relaxed);
    Texture& t = textures_[key];
    t.name = std::move(name);
    t.width = image.width;
    t.height = image.height;
    t.options = options;
    t.pending_rgba = std::move(image.rgba);
    uploads_.push_back(key);
    return TextureHandle(weak_from_this(), key,
                         Vec2{static_cast<float>(image.width), static_cast<float>(image.height)});
}

void TextureStore::free(std::uint64_t key) {
    // An unknown or already freed key is ignored, so no key is reported freed twice. A texture not
    // yet uploaded also leaves the upload queue.
    if (textures_.erase(key) == 0) return;
    std::erase(uploads_, key);
    freed_.push_back(key);
}

std::vector<std::pair<std::uint64_t, TextureStore::Texture*>> TextureStore::take_uploads() {
    std::vector<std::pair<std::uint64_t, Texture*>> out;
    // These pointers into the map stay valid until their key is freed, since map nodes do not
    // move.
    for (std::uint64_t key : uploads_) out.emplace_back(key, &textures_.at(key));
    uploads_.clear();
    return out;
}

std::vector<std::uint64_t> TextureStore::take_freed() {
    std::vector<std::uint64_t> out;
    out.swap(freed_);
    return out;
}

const TextureStore::Texture* TextureStore::find(std::uint64_t key) const {
    const auto it = textures_.find(key);
    return it == textures_.end() ? nullptr : &it->second;
}

}  // namespace qb::gui

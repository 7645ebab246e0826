#pragma once

#include "colour/rgb.h"

#include <QRect>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace tintwell {

// The whole root window (every screen) read once from the X server, in device
// pixels, kept in the server's own pixel layout so that it goes back to the
// screen as it came. Read through MIT-SHM where the server offers it (the
// server writes into memory we share, nothing crosses the socket), plain
// GetImage otherwise. Its memory is returned to the system when it is
// destroyed. Only 32-bit TrueColor pixels with 8 bits a channel are taken.
class X11ScreenCapture {
public:
    // Nothing when the screen cannot be read or its pixels are of another layout.
    static std::unique_ptr<X11ScreenCapture> grab(xcb_connection_t* connection);
    ~X11ScreenCapture();
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    QRect rect() const { return {0, 0, width_, height_}; }
    std::uint8_t depth() const { return depth_; }
    std::optional<Rgb> at(int x, int y) const;
    // A row of pixels as the server sent them: 0x00RRGGBB in memory order.
    const std::uint32_t* row(int y) const
    {
        return reinterpret_cast<const std::uint32_t*>(pixels_ + static_cast<std::size_t>(y) * stride());
    }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }

    // Copies `area` of the capture to (to) in `drawable`, through the shared
    // segment when there is one.
    void put(std::uint32_t drawable, std::uint32_t gc, QRect area, QPoint to) const;

private:
    X11ScreenCapture(xcb_connection_t* connection, int width, int height);
    bool readShared(std::uint32_t root);
    bool readBySocket(std::uint32_t root);

    xcb_connection_t* connection_;
    int width_;
    int height_;
    std::uint8_t depth_ = 0;
    std::uint8_t* pixels_ = nullptr;
    std::size_t bytes_ = 0;
    int shmId_ = -1;
    std::uint32_t shmSegment_ = 0; // the server's name for it, 0 when read by socket
};

// Puts rows of 32-bit pixels, `stride` bytes apart, at (to) in `drawable`,
// in requests the server accepts; each row is copied only when the area is
// narrower than the rows.
void putPixels(xcb_connection_t* connection, std::uint32_t drawable, std::uint32_t gc, std::uint8_t depth,
               const std::uint8_t* first, std::size_t stride, QSize size, QPoint to);

} // namespace tintwell

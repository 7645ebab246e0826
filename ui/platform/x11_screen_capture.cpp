#include "ui/platform/x11_screen_capture.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <vector>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace tintwell {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> owned(T* reply)
{
    return Reply<T>(reply, &std::free);
}

// Replies of at most this size stay below the C library's threshold for
// giving memory straight back to the system, and are reused one after another.
constexpr std::size_t socketChunkBytes = 120 * 1024;
// Requests in flight at once when reading by socket: enough to keep the
// server busy, few enough that the replies waiting in the queue stay small.
constexpr int requestsInFlight = 4;

// The root window's pixels are taken as they come only when they are 32-bit
// words holding 8-bit red, green and blue, in this machine's byte order.
bool plainTrueColour(const xcb_setup_t* setup, const xcb_screen_t* screen)
{
    const bool hostLittleEndian = std::endian::native == std::endian::little;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostLittleEndian)
        return false;
    bool thirtyTwoBits = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth)
            thirtyTwoBits = f.data->bits_per_pixel == 32;
    if (!thirtyTwoBits)
        return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                       v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
    return false;
}

} // namespace

void putPixels(xcb_connection_t* connection, std::uint32_t drawable, std::uint32_t gc, std::uint8_t depth,
               const std::uint8_t* first, std::size_t stride, QSize size, QPoint to)
{
    if (size.isEmpty())
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(size.width()) * 4;
    // The server's limit is in 4-byte units and counts the request's own 24 bytes.
    const std::size_t limit = std::size_t{xcb_get_maximum_request_length(connection)} * 4 - 24;
    const bool contiguous = rowBytes == stride;
    const std::size_t budget = contiguous ? limit : std::min(limit, socketChunkBytes);
    const int rowsPerRequest = std::max(1, static_cast<int>(budget / rowBytes));
    std::vector<std::uint8_t> copied;
    for (int y = 0; y < size.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, size.height() - y);
        const std::uint8_t* data = first + static_cast<std::size_t>(y) * stride;
        if (!contiguous) {
            copied.resize(rowBytes * static_cast<std::size_t>(rows));
            for (int r = 0; r < rows; ++r)
                std::memcpy(copied.data() + static_cast<std::size_t>(r) * rowBytes,
                            data + static_cast<std::size_t>(r) * stride, rowBytes);
            data = copied.data();
        }
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(size.width()),
                      static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(to.x()),
                      static_cast<std::int16_t>(to.y() + y), 0, depth,
                      static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(rows)), data);
    }
}

std::unique_ptr<X11ScreenCapture> X11ScreenCapture::grab(xcb_connection_t* connection)
{
    if (connection == nullptr || xcb_connection_has_error(connection))
        return nullptr;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Qt's connection is to the default screen, and Qt opens no other.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (screen == nullptr || !plainTrueColour(setup, screen))
        return nullptr;
    std::unique_ptr<X11ScreenCapture> capture(
        new X11ScreenCapture(connection, screen->width_in_pixels, screen->height_in_pixels));
    capture->depth_ = screen->root_depth;
    if (capture->readShared(screen->root) || capture->readBySocket(screen->root))
        return capture;
    return nullptr;
}

X11ScreenCapture::X11ScreenCapture(xcb_connection_t* connection, int width, int height)
    : connection_(connection), width_(width), height_(height),
      bytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
{
}

X11ScreenCapture::~X11ScreenCapture()
{
    if (shmSegment_ != 0) {
        // After every put that reads it: the server handles requests in order.
        xcb_shm_detach(connection_, shmSegment_);
        xcb_flush(connection_);
    }
    if (shmId_ >= 0)
        shmdt(pixels_);
    else if (pixels_ != nullptr)
        munmap(pixels_, bytes_);
}

bool X11ScreenCapture::readShared(std::uint32_t root)
{
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (shm == nullptr || !shm->present)
        return false;
    shmId_ = shmget(IPC_PRIVATE, bytes_, IPC_CREAT | 0600);
    if (shmId_ < 0)
        return false;
    void* mapped = shmat(shmId_, nullptr, 0);
    if (mapped == reinterpret_cast<void*>(-1)) {
        shmctl(shmId_, IPC_RMID, nullptr);
        shmId_ = -1;
        return false;
    }
    pixels_ = static_cast<std::uint8_t*>(mapped);
    const std::uint32_t segment = xcb_generate_id(connection_);
    // Attached and read in one round trip: a server on another machine, which
    // cannot see our memory, refuses the segment, and then the image too.
    xcb_shm_attach(connection_, segment, static_cast<std::uint32_t>(shmId_), 0);
    const xcb_shm_get_image_cookie_t asked =
        xcb_shm_get_image(connection_, root, 0, 0, static_cast<std::uint16_t>(width_),
                          static_cast<std::uint16_t>(height_), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0);
    xcb_generic_error_t* refused = nullptr;
    const auto image = owned(xcb_shm_get_image_reply(connection_, asked, &refused));
    std::free(refused);
    // Gone with the last of us and the server to let go of it, even if we crash.
    shmctl(shmId_, IPC_RMID, nullptr);
    if (image && image->size == bytes_) {
        shmSegment_ = segment;
        return true;
    }
    // A refused attach also comes as an error event, which Qt only logs.
    xcb_shm_detach(connection_, segment);
    shmdt(pixels_);
    pixels_ = nullptr;
    shmId_ = -1;
    return false;
}

bool X11ScreenCapture::readBySocket(std::uint32_t root)
{
    // Mapped apart from the C library's heap, so that all of it goes back at once.
    void* mapped = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    pixels_ = static_cast<std::uint8_t*>(mapped);
    const int rowsPerRequest = std::max(1, static_cast<int>(socketChunkBytes / stride()));
    std::vector<xcb_get_image_cookie_t> cookies;
    std::vector<int> firstRows;
    for (int y = 0; y < height_; y += rowsPerRequest)
        firstRows.push_back(y);
    bool complete = true;
    std::size_t sent = 0;
    for (std::size_t n = 0; n < firstRows.size(); ++n) {
        for (; sent < firstRows.size() && sent < n + requestsInFlight; ++sent) {
            const int rows = std::min(rowsPerRequest, height_ - firstRows[sent]);
            cookies.push_back(xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0,
                                            static_cast<std::int16_t>(firstRows[sent]),
                                            static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(rows),
                                            ~0u));
        }
        const auto reply = owned(xcb_get_image_reply(connection_, cookies[n], nullptr));
        const int rows = std::min(rowsPerRequest, height_ - firstRows[n]);
        const std::size_t expected = stride() * static_cast<std::size_t>(rows);
        if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) != expected) {
            complete = false; // the rest are still read, so that no reply is left behind
            continue;
        }
        std::memcpy(pixels_ + stride() * static_cast<std::size_t>(firstRows[n]), xcb_get_image_data(reply.get()),
                    expected);
    }
    if (complete)
        return true;
    munmap(pixels_, bytes_);
    pixels_ = nullptr;
    return false;
}

std::optional<Rgb> X11ScreenCapture::at(int x, int y) const
{
    if (!rect().contains(x, y))
        return std::nullopt;
    const std::uint32_t pixel = row(y)[x];
    return Rgb{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
               static_cast<std::uint8_t>(pixel)};
}

void X11ScreenCapture::put(std::uint32_t drawable, std::uint32_t gc, QRect area, QPoint to) const
{
    area &= rect();
    if (area.isEmpty())
        return;
    if (shmSegment_ != 0) {
        xcb_shm_put_image(connection_, drawable, gc, static_cast<std::uint16_t>(width_),
                          static_cast<std::uint16_t>(height_), static_cast<std::uint16_t>(area.x()),
                          static_cast<std::uint16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                          static_cast<std::uint16_t>(area.height()), static_cast<std::int16_t>(to.x()),
                          static_cast<std::int16_t>(to.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shmSegment_, 0);
        return;
    }
    putPixels(connection_, drawable, gc, depth_,
              pixels_ + static_cast<std::size_t>(area.y()) * stride() + static_cast<std::size_t>(area.x()) * 4,
              stride(), area.size(), to);
}

} // namespace tintwell

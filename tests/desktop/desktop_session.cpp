/*
 * Brings up two kinds of throwaway desktop by starting real server programs as child processes,
 * and drives them through command-line tools whose text or picture output is parsed here. Each
 * constructor makes private directories, starts its server, then polls until the server answers a
 * client, so a finished object is ready for use. Queries build the matching client environment,
 * run a tool in it and turn its standard output into window ids, rectangles or an Image.
 * Screenshots of both desktops and loaded files meet in one Netpbm decoder, which yields RGBA.
 * Failures to start throw with the server's log in the message.
 */
#include "desktop_session.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace tintwell::desktop {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// sway's user when the tests run as root: nobody.
constexpr unsigned compositorUid = 65534;
constexpr unsigned compositorGid = 65534;

// Joins the words with single spaces for error messages. Nothing is quoted, so the result is not
// meant to be run by a shell.
std::string commandLine(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& word : argv)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

// Reads the integer behind the first occurrence of the label. std::stoi skips the blanks in front
// and stops at the first non-digit, so "Width: 640" followed by a newline gives 640. A missing
// label throws with the whole text, which shows what the tool printed instead.
int intAfter(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos)
        throw std::runtime_error("no \"" + label + "\" in:\n" + text);
    return std::stoi(text.substr(at + label.size()));
}

// Creates the four directories that privateDirs names, so it has to run before a program gets that
// environment. Existing directories are left in place.
void makePrivateDirs(const fs::path& dir)
{
    for (const char* sub : {"config", "cache", "data", "runtime"})
        fs::create_directories(dir / sub);
    // The XDG rules want the runtime directory open to its owner alone; replace also drops
    // whatever bits the umask let through.
    fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

Environment privateDirs(const fs::path& dir)
{
    return {{"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_CACHE_HOME", (dir / "cache").string()},
            {"XDG_DATA_HOME", (dir / "data").string()},
            {"XDG_RUNTIME_DIR", (dir / "runtime").string()}};
}

// Xvfb writes the display number it chose, then a newline, to -displayfd.
std::string readDisplayNumber(int fd, Process& xvfb, const fs::path& log)
{
    // The caller closes its own copy of the write end first. Otherwise a server that dies would
    // never produce end-of-file here and would show only as the timeout.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (number.find('\n') == std::string::npos) {
        // Worked out again for each byte, so the 30 seconds bound the whole wait and not each
        // read.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0)
            throw std::runtime_error("Xvfb named no display in time; its log:\n" + readText(log));
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 is end-of-file: the write end closed before a newline came.
        if (n <= 0 || !xvfb.running())
            throw std::runtime_error("Xvfb did not start; its log:\n" + readText(log));
        number += c;
    }
    // Bytes arrive one at a time, so the newline that ended the loop is the last character: "7\n"
    // becomes "7".
    number.pop_back();
    return number;
}

} // namespace

std::ostream& operator<<(std::ostream& out, Rgb c)
{
    return out << '(' << c.red << ',' << c.green << ',' << c.blue << ')';
}

// Prints in the style of X geometry: x 10, y 20, width 640, height 480 gives 640x480+10+20.
std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.width << 'x' << r.height << '+' << r.x << '+' << r.y;
}

// Pixels lie row after row at four bytes each. In an image 10 wide, (3,2) is pixel 2 * 10 + 3 = 23
// and starts at byte 92. The check covers width and height only, so rgba must hold width * height
// * 4 bytes.
Rgb Image::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("pixel (" + std::to_string(x) + "," + std::to_string(y) + ") outside the image");
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    // Through unsigned char first: where char is signed, a full channel would otherwise come out
    // as -1 and not 255.
    auto byte = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(rgba[i + k])); };
    return {byte(0), byte(1), byte(2)};
}

int Image::alpha(int x, int y) const
{
    at(x, y); // bounds
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return static_cast<unsigned char>(rgba[i + 3]);
}

// Copies the rectangle row by row. A width or height of zero passes the check and gives an empty
// picture.
Image Image::crop(const Rect& r) const
{
    if (r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0 || r.x + r.width > width || r.y + r.height > height)
        throw std::out_of_range("crop outside the image");
    Image part{r.width, r.height, {}};
    const auto rowBytes = static_cast<std::size_t>(r.width) * 4;
    // With an image 10 wide and a crop at (3,2) of width 4, the first row copied is the 16 bytes
    // from byte 92.
    for (int y = r.y; y < r.y + r.height; ++y)
        part.rgba.append(rgba, (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(r.x)) * 4,
                         rowBytes);
    return part;
}

// Reads the header word by word, then widens each pixel to four bytes. Header numbers go through
// std::stoi, so a word that is no number throws its exception and not the one from fail.
Image decodeNetpbm(const std::string& bytes)
{
    std::size_t pos = 0;
    auto fail = [](const std::string& why) -> Image { throw std::runtime_error("not a picture: " + why); };
    // One whitespace-separated word of the header, skipping comments.
    auto word = [&]() {
        for (;;) {
            while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos])))
                ++pos;
            if (pos < bytes.size() && bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
                continue;
            }
            break;
        }
        const std::size_t start = pos;
        // Stops on the whitespace behind the word without consuming it. The step to the raster
        // relies on this, since raster bytes may themselves look like blanks or '#'.
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        return bytes.substr(start, pos - start);
    };

    Image image;
    int channels = 0;
    int maxval = 0;
    const std::string magic = word();
    if (magic == "P6") {
        image.width = std::stoi(word());
        image.height = std::stoi(word());
        maxval = std::stoi(word());
        channels = 3;
    } else if (magic == "P7") {
        for (std::string key = word(); key != "ENDHDR"; key = word()) {
            // An empty word means the input ran out; without this check the loop would never meet
            // ENDHDR.
            if (key.empty())
                return fail("PAM header without ENDHDR");
            // The value is taken for unknown keys too, such as TUPLTYPE, so that the next word is
            // a key again.
            const std::string value = word();
            if (key == "WIDTH")
                image.width = std::stoi(value);
            else if (key == "HEIGHT")
                image.height = std::stoi(value);
            else if (key == "DEPTH")
                channels = std::stoi(value);
            else if (key == "MAXVAL")
                maxval = std::stoi(value);
        }
    } else {
        return fail("magic \"" + magic + "\"");
    }
    ++pos; // the single whitespace character before the raster
    // Both start at 0, so a PAM header that leaves out MAXVAL or DEPTH is refused here as well.
    if (maxval != 255 || channels < 1 || channels > 4)
        return fail("maxval " + std::to_string(maxval) + ", " + std::to_string(channels) + " channels");
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const auto depth = static_cast<std::size_t>(channels);
    if (bytes.size() < pos + pixels * depth)
        return fail("raster cut short");
    image.rgba.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        const char* in = bytes.data() + pos + i * depth;
        char* out = image.rgba.data() + i * 4;
        // One channel is grey and two are grey with alpha, so grey 80 becomes 80,80,80. Three
        // channels are RGB and four RGBA; without an alpha channel the pixel is opaque.
        const bool grey = channels <= 2;
        out[0] = in[0];
        out[1] = grey ? in[0] : in[1];
        out[2] = grey ? in[0] : in[2];
        out[3] = channels == 2 ? in[1] : channels == 4 ? in[3] : static_cast<char>(255);
    }
    return image;
}

// A file that cannot be opened reads as empty, so a missing log does not replace the error being
// reported.
std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Converts to 8-bit PAM on standard output: the decoder takes only a maxval of 255, and PAM,
// unlike PPM, can carry the alpha channel.
Image loadImage(const fs::path& file)
{
    return decodeNetpbm(mustRun({"convert", file.string(), "-depth", "8", "pam:-"}, {}));
}

std::string mustRun(const std::vector<std::string>& argv, const Environment& env)
{
    CommandResult r = e2e::runCommand(argv, env);
    if (r.exitCode != 0)
        throw std::runtime_error(commandLine(argv) + " exited with " + std::to_string(r.exitCode) + ": " + r.err);
    // A member of a local is not moved on return by itself; without std::move the output, which
    // may be a whole screenshot, would be copied.
    return std::move(r.out);
}

TempDir::TempDir(const std::string& prefix)
{
    // mkdtemp replaces the X's in place, so the pattern must be a writable string, and afterwards
    // it holds the real path.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code reports a failed removal without throwing, which would end
    // the program from a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// The steps depend on each other: the display number must be known before environment() is of use,
// and xrdb and openbox both need it. If a step throws, the destructor does not run, but the
// members already set are still destroyed.
XScreen::XScreen(const fs::path& dir, int dpi) : dir_(dir)
{
    makePrivateDirs(dir_);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    const fs::path xvfbLog = dir_ / "xvfb.log";
    try {
        // Room for the window at twice its size. Without -noreset the server
        // resets, forgetting Xft.dpi, whenever its last client disconnects.
        xvfb_ = std::make_unique<Process>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "2048x1536x24",
                                     "-dpi", std::to_string(dpi), "-nolisten", "tcp", "-noreset"},
            Process::Options{{}, xvfbLog.string(), ends[1]});
        close(ends[1]);
        ends[1] = -1; // so that Xvfb holds the only write end
        display_ = ":" + readDisplayNumber(ends[0], *xvfb_, xvfbLog);
        close(ends[0]);
    } catch (...) {
        // An end already closed is marked -1, so it is not closed twice; its number might by then
        // belong to another file.
        for (int fd : ends)
            if (fd >= 0)
                close(fd);
        throw;
    }

    const fs::path resources = dir_ / "Xresources";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before xrdb reads it.
    std::ofstream(resources) << "Xft.dpi: " << dpi << "\n";
    must({"xrdb", "-nocpp", "-merge", resources.string()});
    const std::string merged = must({"xrdb", "-query"});
    if (merged.find("Xft.dpi:\t" + std::to_string(dpi)) == std::string::npos)
        throw std::runtime_error("xrdb did not set Xft.dpi; the resources are:\n" + merged);

    const fs::path openboxLog = dir_ / "openbox.log";
    openbox_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"},
                                         Process::Options{environment(), openboxLog.string()});
    // openbox marks the root window once it manages the screen.
    const bool managing = eventually(
        [&] {
            // A dead openbox ends the wait at once; the check after it tells this case from
            // success.
            if (!openbox_->running())
                return true;
            const CommandResult r = run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
            return r.exitCode == 0 && r.out.find("window id #") != std::string::npos;
        },
        30s);
    if (!managing || !openbox_->running())
        throw std::runtime_error("openbox did not take over " + display_ + "; its log:\n" + readText(openboxLog));
}

// The window manager is a client of the X server, so it goes first.
XScreen::~XScreen()
{
    openbox_.reset();
    xvfb_.reset();
}

Environment XScreen::environment() const
{
    Environment env = privateDirs(dir_);
    env.emplace_back("DISPLAY", display_);
    env.emplace_back("WAYLAND_DISPLAY", "");
    return env;
}

CommandResult XScreen::run(const std::vector<std::string>& argv) const
{
    return e2e::runCommand(argv, environment());
}

// Asks xdotool for windows that meet both conditions, pid and name; an empty name leaves the
// second one out. The ids are returned as the text printed, one per line, and no match gives an
// empty list.
std::vector<std::string> XScreen::windows(pid_t pid, const std::string& name) const
{
    std::vector<std::string> argv{"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid)};
    if (!name.empty())
        argv.insert(argv.end(), {"--name", name});
    std::vector<std::string> found;
    std::istringstream out(run(argv).out); // exits with 1 when nothing matches
    for (std::string line; std::getline(out, line);)
        if (!line.empty())
            found.push_back(line);
    return found;
}

Rect XScreen::geometry(const std::string& window) const
{
    const std::string info = must({"xwininfo", "-id", window});
    return {intAfter(info, "Absolute upper-left X:"), intAfter(info, "Absolute upper-left Y:"),
            intAfter(info, "Width:"), intAfter(info, "Height:")};
}

// Captures the root window, so its pixels share the coordinates that geometry() returns.
Image XScreen::screenshot() const
{
    return decodeNetpbm(must({"import", "-window", "root", "-depth", "8", "pam:-"}));
}

std::optional<std::string> XScreen::clipboard() const
{
    CommandResult r = run({"xclip", "-selection", "clipboard", "-o"});
    if (r.exitCode != 0)
        return std::nullopt;
    return std::move(r.out);
}

// At scale 2 the output is 2048x1536 device pixels, which leaves 1024x768 logical ones. The
// sockets found while waiting are stored for clientEnvironment() and window().
Sway::Sway(const fs::path& dir, int outputScale) : dir_(dir)
{
    makePrivateDirs(dir_);
    compositorRuntime_ = std::make_unique<TempDir>("tintwell-sway");
    const fs::path home = compositorRuntime_->path();
    const bool root = geteuid() == 0;
    const fs::path config = home / "config";
    // A logical screen of 1024x768 at every scale.
    std::ofstream(config) << "xwayland disable\n"
                          << "output * resolution " << 1024 * outputScale << "x" << 768 * outputScale << " scale "
                          << outputScale << "\n";
    // mkdtemp makes the directory for its creator alone, so under root it must change hands before
    // sway starts, or sway could not put its sockets there.
    if (root && chown(home.c_str(), compositorUid, compositorGid) != 0)
        throw std::runtime_error("chown " + home.string() + ": " + std::strerror(errno));

    std::vector<std::string> argv{"sway", "--config", config.string()};
    if (root)
        // The parent-death signal goes with the change of user unless set again.
        argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(compositorUid),
                                   "--regid=" + std::to_string(compositorGid), "--clear-groups", "--pdeathsig",
                                   "TERM"});
    const fs::path log = dir_ / "sway.log";
    sway_ = std::make_unique<Process>(
        argv, Process::Options{{{"XDG_RUNTIME_DIR", home.string()},
                                {"HOME", home.string()},
                                {"XDG_CONFIG_HOME", home.string()},
                                {"WLR_BACKENDS", "headless"},
                                {"WLR_RENDERER", "pixman"},
                                {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                {"DISPLAY", ""},
                                {"WAYLAND_DISPLAY", ""}},
                               log.string()});

    // sway names its sockets itself; in a directory of its own they are the only ones.
    const bool up = eventually(
        [&] {
            if (!sway_->running())
                return true;
            for (const fs::directory_entry& entry : fs::directory_iterator(home)) {
                const std::string name = entry.path().filename().string();
                // Beside its socket Wayland keeps a lock file whose name also starts with
                // "wayland-"; only the socket may be taken.
                if (!entry.is_socket())
                    continue;
                if (name.starts_with("wayland-"))
                    socket_ = entry.path();
                else if (name.starts_with("sway-ipc."))
                    ipcSocket_ = entry.path();
            }
            // A socket can exist before anything answers on it, so a real request has to succeed
            // too. It is sent only once both paths are known.
            return !socket_.empty() && !ipcSocket_.empty() &&
                   run({"swaymsg", "--socket", ipcSocket_.string(), "--type", "get_outputs"}).exitCode == 0;
        },
        30s);
    if (!up || !sway_->running())
        throw std::runtime_error("sway did not come up; its log:\n" + readText(log));
}

// sway's sockets live in the temporary directory, so sway ends before the directory is removed.
Sway::~Sway()
{
    sway_.reset();
    compositorRuntime_.reset();
}

// A bare socket name would be looked up in XDG_RUNTIME_DIR, which for clients is not the directory
// sway uses.
Environment Sway::clientEnvironment() const
{
    Environment env = privateDirs(dir_);
    env.emplace_back("WAYLAND_DISPLAY", socket_.string());
    env.emplace_back("DISPLAY", "");
    return env;
}

CommandResult Sway::run(const std::vector<std::string>& argv) const
{
    return e2e::runCommand(argv, clientEnvironment());
}

// Saves sway's window tree to a file, which each call overwrites, and lets jq pick the first node
// with this pid. jq prints one field per line, in the order the getline calls below expect. With
// rect.x 10 and window_rect.x 2, the content starts at 12.
std::optional<Sway::Window> Sway::window(pid_t pid) const
{
    const fs::path tree = dir_ / "tree.json";
    std::ofstream(tree, std::ios::binary)
        << must({"swaymsg", "--socket", ipcSocket_.string(), "--type", "get_tree", "--raw"});
    // A container's content: its rectangle moved by the window's own, decorations left out.
    const std::string fields = must(
        {"jq", "--raw-output", "--argjson", "pid", std::to_string(pid),
         "first(.. | objects | select(.pid? == $pid)) | [.shell, .visible, .focused, .rect.x + .window_rect.x, "
         ".rect.y + .window_rect.y, .window_rect.width, .window_rect.height, .name] | map(tostring) | .[]",
         tree.string()});
    std::istringstream in(fields);
    Window w;
    std::string visible, focused, x, y, width, height;
    // No node with this pid means no output, so the first getline fails and the caller can simply
    // ask again later.
    if (!std::getline(in, w.shell) || !std::getline(in, visible) || !std::getline(in, focused) ||
        !std::getline(in, x) || !std::getline(in, y) || !std::getline(in, width) || !std::getline(in, height))
        return std::nullopt;
    // Read last and outside the check, so a title containing a line break cannot shift the other
    // fields; its first line is kept.
    std::getline(in, w.title);
    w.visible = visible == "true";
    w.focused = focused == "true";
    w.content = {std::stoi(x), std::stoi(y), std::stoi(width), std::stoi(height)};
    return w;
}

// PPM has no alpha channel, so each pixel of the result is opaque.
Image Sway::screenshot() const
{
    return decodeNetpbm(must({"grim", "-t", "ppm", "-"}));
}

} // namespace tintwell::desktop

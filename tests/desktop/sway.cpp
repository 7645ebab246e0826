/*
 * Boots a headless compositor for a test, then asks it about windows and pixels through
 * command-line tools. The constructor returns only once the compositor answers over its IPC
 * socket, and throws otherwise; later calls rely on the two socket paths it found. Clients and
 * tools get the same environment, built from the private directories, the bus address and the
 * display socket. Window queries dump the layout tree to a file and let jq pick out the values.
 */
#include "sway.h"

#include "support/private_dirs.h"
#include "support/text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace tintwell::desktop {
namespace {

using namespace std::chrono_literals;
using testsupport::decodeNetpbm;
using testsupport::eventually;
namespace fs = std::filesystem;

// sway's user when the tests run as root: nobody.
constexpr unsigned compositorUid = 65534;
constexpr unsigned compositorGid = 65534;

} // namespace

Sway::Sway(const fs::path& dir, int outputScale) : dir_(dir)
{
    testsupport::makePrivateDirs(dir_);
    bus_ = std::make_unique<testsupport::DBusSession>(dir_);
    compositorRuntime_ = std::make_unique<TempDir>("tintwell-sway");
    const fs::path home = compositorRuntime_->path();
    const bool root = geteuid() == 0;
    const fs::path config = home / "config";
    // A logical screen of 1024x768 at every scale.
    std::ofstream(config) << "xwayland disable\n"
                          << "output * resolution " << 1024 * outputScale << "x" << 768 * outputScale << " scale "
                          << outputScale << "\n";
    // Only the directory changes hands, since chown does not descend: the config written just
    // before stays root's and is merely read, while the new owner creates its sockets here.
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
            // A dead compositor also ends the wait, so a failed start is reported at once instead
            // of after 30 seconds; the check after the wait tells the two outcomes apart.
            if (!sway_->running())
                return true;
            for (const fs::directory_entry& entry : fs::directory_iterator(home)) {
                const std::string name = entry.path().filename().string();
                // The display's lock file, such as wayland-1.lock, has the same prefix as the
                // socket; being a regular file, it is passed over here.
                if (!entry.is_socket())
                    continue;
                if (name.starts_with("wayland-"))
                    socket_ = entry.path();
                else if (name.starts_with("sway-ipc."))
                    ipcSocket_ = entry.path();
            }
            // A socket file can exist before anyone answers on it, so a query has to succeed too.
            // It goes last because its environment carries the display socket's path, and a
            // non-zero exit just means another try.
            return !socket_.empty() && !ipcSocket_.empty() &&
                   run({"swaymsg", "--socket", ipcSocket_.string(), "--type", "get_outputs"}).exitCode == 0;
        },
        30s);
    if (!up || !sway_->running())
        throw std::runtime_error("sway did not come up; its log:\n" + testsupport::readAll(log));
}

Sway::~Sway()
{
    // The compositor ends before the directory holding its sockets goes; the clients' bus is last.
    sway_.reset();
    compositorRuntime_.reset();
    bus_.reset();
}

Environment Sway::clientEnvironment() const
{
    Environment env = testsupport::privateDirs(dir_);
    env.emplace_back("WAYLAND_DISPLAY", socket_.string());
    env.emplace_back("DISPLAY", "");
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", bus_->address());
    return env;
}

CommandResult Sway::run(const std::vector<std::string>& argv) const
{
    return testsupport::runCommand(argv, clientEnvironment());
}

std::string Sway::must(const std::vector<std::string>& argv) const
{
    return testsupport::mustRun(argv, clientEnvironment());
}

std::optional<Sway::Window> Sway::window(pid_t pid) const
{
    const fs::path tree = dir_ / "tree.json";
    // The temporary stream closes at the end of this statement, so jq reads a complete file.
    // clientWindows overwrites the same tree.json, so queries on one object must not overlap.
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
    // When no node has the pid, jq prints nothing and the first read fails, hence nullopt. The
    // order of reads must match the jq array.
    if (!std::getline(in, w.shell) || !std::getline(in, visible) || !std::getline(in, focused) ||
        !std::getline(in, x) || !std::getline(in, y) || !std::getline(in, width) || !std::getline(in, height))
        return std::nullopt;
    std::getline(in, w.title);
    w.visible = visible == "true";
    w.focused = focused == "true";
    // A container at x 100 whose window sits 2 pixels inside it gives a content x of 102.
    w.content = {std::stoi(x), std::stoi(y), std::stoi(width), std::stoi(height)};
    return w;
}

int Sway::clientWindows() const
{
    const fs::path tree = dir_ / "tree.json";
    std::ofstream(tree, std::ios::binary)
        << must({"swaymsg", "--socket", ipcSocket_.string(), "--type", "get_tree", "--raw"});
    return std::stoi(must({"jq", "[.. | objects | select(.pid? != null)] | length", tree.string()}));
}

Image Sway::screenshot() const
{
    return decodeNetpbm(must({"grim", "-t", "ppm", "-"}));
}

} // namespace tintwell::desktop

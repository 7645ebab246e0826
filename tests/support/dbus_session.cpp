#include "dbus_session.h"

#include "private_dirs.h"
#include "text.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace tintwell::testsupport {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string xmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// An Exec= line: the bus splits it as a shell would, without expanding anything.
std::string execLine(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& word : argv) {
        if (word.find('\'') != std::string::npos)
            throw std::runtime_error("no quote allowed in a service's command: " + word);
        line += (line.empty() ? "'" : " '") + word + "'";
    }
    return line;
}

// The session bus's usual policy, without what reaches beyond `dir`: no
// standard service folders, no included machine configuration.
void writeConfiguration(const fs::path& file, const std::string& address, const fs::path& services)
{
    std::ofstream(file) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>)" << xmlEscaped(address) << R"(</listen>
  <auth>EXTERNAL</auth>
  <servicedir>)" << xmlEscaped(services.string()) << R"(</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

} // namespace

std::vector<BusService> accessibilityLauncher()
{
    const fs::path launcher = "/usr/libexec/at-spi-bus-launcher";
    if (!fs::exists(launcher))
        return {};
    return {{"org.a11y.Bus", {launcher.string()}}};
}

DBusSession::DBusSession(const fs::path& dir) : DBusSession(dir, Options{}) {}

DBusSession::DBusSession(const fs::path& dir, const Options& options)
{
    const fs::path socket = dir / "bus";
    // sockaddr_un holds 108 bytes, the terminating zero included.
    if (socket.string().size() >= 108)
        throw std::runtime_error("socket path too long for a bus: " + socket.string());
    address_ = "unix:path=" + socket.string();

    const fs::path services = dir / "bus-services";
    fs::create_directories(services);
    std::vector<std::string> expected{"org.freedesktop.DBus"};
    for (const BusService& service : options.services) {
        std::ofstream(services / (service.name + ".service"))
            << "[D-BUS Service]\nName=" << service.name << "\nExec=" << execLine(service.argv) << "\n";
        expected.push_back(service.name);
    }
    std::sort(expected.begin(), expected.end());
    const fs::path configuration = dir / "session-bus.conf";
    writeConfiguration(configuration, address_, services);

    const fs::path log = dir / "dbus-daemon.log";
    // Services it activates (at-spi's bus launcher, say) are its children and
    // in its process group, so they end with it; they inherit its environment,
    // so their sockets, caches and settings go below `dir` too.
    Environment env = privateDirs(dir);
    env.emplace_back("HOME", dir.string());
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", address_);
    // GSettings in services (the launcher keeps its switches there) would
    // write through dconf's service, which this bus does not offer; they keep
    // them in memory, as on a machine without dconf.
    env.emplace_back("GSETTINGS_BACKEND", "memory");
    daemon_ = std::make_unique<Process>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + configuration.string(), "--nofork", "--nosyslog",
                                 "--address=" + address_},
        Process::Options{env, log.string()});
    std::optional<std::vector<std::string>> names;
    const bool up = eventually(
        [&] {
            if (!daemon_->running())
                return true;
            names = activatableNames(address_);
            return names.has_value();
        },
        30s);
    if (!up || !daemon_->running())
        throw std::runtime_error("the session bus did not come up; its log:\n" + readAll(log));
    if (*names != expected) {
        std::string listed;
        for (const std::string& name : *names)
            listed += " " + name;
        throw std::runtime_error("the session bus can activate more than the test's services:" + listed);
    }
}

DBusSession::~DBusSession() = default;

std::optional<std::vector<std::string>> activatableNames(const std::string& address)
{
    const CommandResult r = runCommand({"dbus-send", "--bus=" + address, "--dest=org.freedesktop.DBus",
                                        "--print-reply", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus.ListActivatableNames"},
                                       {}, 5s);
    if (r.exitCode != 0)
        return std::nullopt;
    std::vector<std::string> names;
    const std::regex name("string \"([^\"]+)\"");
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), name), end; it != end; ++it)
        names.push_back((*it)[1].str());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tintwell::testsupport

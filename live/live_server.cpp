#include "live/live_server.h"

#include "live/content_type.h"
#include "live/event_channel.h"
#include "live/live_page.h"
#include "live/live_script.h"
#include "live/microhttpd.h"
#include "live/served_path.h"
#include "live/site_file.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <set>
#include <sys/random.h>
#include <sys/socket.h>
#include <thread>
#include <utility>

namespace tintwell {
namespace {

using Clock = std::chrono::steady_clock;

// The library's functions; start() has loaded them before any other call.
const Microhttpd& mhd()
{
    std::string why;
    return *microhttpd(why);
}

// The longest request line and header block taken; libmicrohttpd's own
// limit, the connection's memory, lies above both, so that these answers
// come from here with the headers every answer has.
constexpr std::size_t longestRequestLine = 8 * 1024;
constexpr std::size_t longestHeaders = 16 * 1024;
constexpr std::size_t connectionMemory = 64 * 1024;
// Larger files are not served: a page's pictures and sheets are far smaller.
constexpr std::size_t largestFile = 256 * 1024 * 1024;
// What each connection's thread runs needs little stack; the address space
// of 64 default 8 MiB stacks would be wasted.
constexpr std::size_t threadStack = 1024 * 1024;

constexpr std::string_view scriptPath = ".tintwell/live.js";
constexpr std::string_view workerPath = ".tintwell/worker.js";
constexpr std::string_view eventsPath = ".tintwell/events";

std::string hexToken()
{
    unsigned char random[32];
    std::size_t got = 0;
    while (got < sizeof random) {
        const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        got += static_cast<std::size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : random) {
        token.push_back(digits[byte >> 4]);
        token.push_back(digits[byte & 0xF]);
    }
    return token;
}

// As long for every guess of the same length, however much of it is right.
bool sameToken(std::string_view guess, std::string_view token)
{
    if (guess.size() != token.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t n = 0; n < token.size(); ++n)
        difference = static_cast<unsigned char>(difference | (guess[n] ^ token[n]));
    return difference == 0;
}

// A connection as the trickle watch sees it: since when it has been sending
// a request head, if it is.
struct ConnectionWatch {
    int fd;
    Clock::time_point since;
    bool inHead = true;
    bool cut = false;
    std::size_t uriLength = 0;
};

int firstCallSeen; // its address marks a request whose first call was answered

} // namespace

struct LiveServer::Impl {
    explicit Impl(const LiveServerLimits& limitsIn) : limits(limitsIn), channel(limitsIn.heartbeat) {}

    LiveServerLimits limits;
    EventChannel channel;
    std::string token;
    // Read by the server's threads; a request before it is known is for no port of ours.
    std::atomic<std::uint16_t> port{0};
    MHD_Daemon* daemon = nullptr;
    std::atomic<std::size_t> watchers{0};

    mutable std::mutex siteMutex;
    std::shared_ptr<const LiveSite> site;

    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool watchStop = false;
    std::set<ConnectionWatch*> watches;
    std::thread watchdog;

    std::shared_ptr<const LiveSite> currentSite() const
    {
        const std::lock_guard lock(siteMutex);
        return site;
    }

    void watchRequests();
    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                const char* version, const char*, std::size_t* uploadSize, void** requestContext);
    static void* onUri(void* cls, const char* uri, MHD_Connection* connection);
    static void onConnection(void* cls, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode what);
    static void onCompleted(void* cls, MHD_Connection* connection, void** requestContext,
                            MHD_RequestTerminationCode why);
    MHD_Result answer(MHD_Connection* connection, const char* url, const char* method, const char* version);
    MHD_Result answerFile(MHD_Connection* connection, std::string_view rest);
    MHD_Result answerEvents(MHD_Connection* connection, std::string_view host);
};

namespace {

void addCommonHeaders(MHD_Response* response)
{
    mhd().addResponseHeader(response, "Cache-Control", "no-store");
    mhd().addResponseHeader(response, "Cross-Origin-Resource-Policy", "same-origin");
    mhd().addResponseHeader(response, "X-Content-Type-Options", "nosniff");
    // The token is in every address: never tell it to another site.
    mhd().addResponseHeader(response, "Referrer-Policy", "no-referrer");
}

MHD_Result queue(MHD_Connection* connection, unsigned status, MHD_Response* response)
{
    if (response == nullptr)
        return MHD_NO;
    addCommonHeaders(response);
    const MHD_Result queued = mhd().queueResponse(connection, status, response);
    mhd().destroyResponse(response);
    return queued;
}

MHD_Result queueEmpty(MHD_Connection* connection, unsigned status)
{
    MHD_Response* response = mhd().createResponseFromBuffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    if (response != nullptr && status == MHD_HTTP_METHOD_NOT_ALLOWED)
        mhd().addResponseHeader(response, "Allow", "GET, HEAD");
    return queue(connection, status, response);
}

MHD_Result queueBytes(MHD_Connection* connection, std::string bytes, std::string_view type)
{
    auto* owned = new std::string(std::move(bytes));
    MHD_Response* response = mhd().createResponseFromBufferWithFreeCallbackCls(
        owned->size(), owned->data(), [](void* cls) { delete static_cast<std::string*>(cls); }, owned);
    if (response == nullptr) {
        delete owned;
        return MHD_NO;
    }
    mhd().addResponseHeader(response, "Content-Type", std::string(type).c_str());
    return queue(connection, MHD_HTTP_OK, response);
}

struct HeaderCount {
    std::size_t bytes = 0;
    std::size_t hosts = 0;
};

MHD_Result countHeader(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* count = static_cast<HeaderCount*>(cls);
    count->bytes += std::strlen(key) + 2 + (value != nullptr ? std::strlen(value) : 0) + 2;
    if (strcasecmp(key, "Host") == 0)
        ++count->hosts;
    return MHD_YES;
}

ConnectionWatch* watchOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = mhd().getConnectionInfo(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info != nullptr ? static_cast<ConnectionWatch*>(info->socket_context) : nullptr;
}

// One tab's event stream, owned by its response.
struct Stream {
    Stream(EventChannel& channel, std::atomic<std::size_t>& watchersIn) : sender(channel), watchers(watchersIn)
    {
        ++watchers;
    }
    ~Stream() { --watchers; }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    EventChannel::Sender sender;
    std::atomic<std::size_t>& watchers;
    std::string pending;
    std::size_t sent = 0;
};

// Runs on the tab's own connection thread: waiting here holds up no one else.
ssize_t readStream(void* cls, std::uint64_t, char* buffer, std::size_t room)
{
    auto* stream = static_cast<Stream*>(cls);
    try {
        if (stream->sent == stream->pending.size()) {
            stream->pending = stream->sender.next();
            stream->sent = 0;
            if (stream->pending.empty())
                return MHD_CONTENT_READER_END_OF_STREAM;
        }
        const std::size_t n = std::min(room, stream->pending.size() - stream->sent);
        std::memcpy(buffer, stream->pending.data() + stream->sent, n);
        stream->sent += n;
        return static_cast<ssize_t>(n);
    } catch (...) {
        return MHD_CONTENT_READER_END_WITH_ERROR;
    }
}

} // namespace

MHD_Result LiveServer::Impl::answerEvents(MHD_Connection* connection, std::string_view host)
{
    // A page of another origin may not follow the colours; the page's own
    // sends no Origin at all, or its own.
    if (const char* origin = mhd().lookupConnectionValue(connection, MHD_HEADER_KIND, "Origin")) {
        if (std::string("http://").append(host) != origin)
            return queueEmpty(connection, MHD_HTTP_FORBIDDEN);
    }
    auto* stream = new Stream(channel, watchers);
    MHD_Response* response = mhd().createResponseFromCallback(
        MHD_SIZE_UNKNOWN, 16 * 1024, &readStream, stream, [](void* cls) { delete static_cast<Stream*>(cls); });
    if (response == nullptr) {
        delete stream;
        return MHD_NO;
    }
    mhd().addResponseHeader(response, "Content-Type", "text/event-stream");
    return queue(connection, MHD_HTTP_OK, response);
}

MHD_Result LiveServer::Impl::answerFile(MHD_Connection* connection, std::string_view rest)
{
    const std::shared_ptr<const LiveSite> shown = currentSite();
    const std::optional<std::string> relative = servedPath(rest);
    if (!shown || !relative)
        return queueEmpty(connection, MHD_HTTP_NOT_FOUND);
    const std::filesystem::path folder = shown->folder();
    std::optional<std::string> bytes;
    if (!folder.empty())
        bytes = readSiteFile(folder, *relative, largestFile);
    if (!bytes)
        bytes = shown->virtualFile(*relative);
    if (!bytes)
        return queueEmpty(connection, MHD_HTTP_NOT_FOUND);
    if (std::optional<std::string> coloured = shown->transform(*relative, *bytes))
        bytes = std::move(coloured);

    const bool thePage = *relative == shown->pageName();
    if (thePage || isPage(*relative)) {
        const std::string tag = "<script src=\"/" + token + "/" + std::string(scriptPath) + "\"></script>";
        return queueBytes(connection, withLiveScript(*bytes, tag), isPage(*relative) ? contentTypeFor(*relative)
                                                                                     : "text/html");
    }
    return queueBytes(connection, std::move(*bytes), contentTypeFor(*relative));
}

MHD_Result LiveServer::Impl::answer(MHD_Connection* connection, const char* url, const char* method,
                                    const char* version)
{
    std::size_t uriLength = std::strlen(url);
    {
        const std::lock_guard lock(watchMutex);
        if (ConnectionWatch* watch = watchOf(connection)) {
            watch->inHead = false;
            uriLength = std::max(uriLength, watch->uriLength);
        }
    }
    if (std::strlen(method) + 1 + uriLength + 1 + std::strlen(version) > longestRequestLine)
        return queueEmpty(connection, MHD_HTTP_URI_TOO_LONG);
    HeaderCount headers;
    mhd().getConnectionValues(connection, MHD_HEADER_KIND, &countHeader, &headers);
    if (headers.bytes > longestHeaders)
        return queueEmpty(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE);

    // Another name for this machine (a rebound DNS name) is another site.
    const char* hostHeader = mhd().lookupConnectionValue(connection, MHD_HEADER_KIND, "Host");
    const std::string portText = std::to_string(port.load());
    const std::string_view host = hostHeader != nullptr ? hostHeader : "";
    if (headers.hosts != 1 || (host != "127.0.0.1:" + portText && host != "localhost:" + portText))
        return queueEmpty(connection, MHD_HTTP_MISDIRECTED_REQUEST);

    const std::string_view path = url;
    const std::size_t tokenEnd = path.find('/', 1);
    if (path.empty() || path.front() != '/' || tokenEnd == std::string_view::npos ||
        !sameToken(path.substr(1, tokenEnd - 1), token))
        return queueEmpty(connection, MHD_HTTP_NOT_FOUND);

    const std::string_view verb = method;
    if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD)
        return queueEmpty(connection, MHD_HTTP_METHOD_NOT_ALLOWED);

    const std::string_view rest = path.substr(tokenEnd + 1);
    if (rest == scriptPath)
        return queueBytes(connection, std::string(liveScript()), "application/javascript");
    if (rest == workerPath)
        return queueBytes(connection, std::string(liveWorkerScript()), "application/javascript");
    if (rest == eventsPath)
        return answerEvents(connection, host);
    return answerFile(connection, rest);
}

// Closes each connection whose request head has been coming in for longer
// than the deadline: libmicrohttpd's own timeout counts only silence.
void LiveServer::Impl::watchRequests()
{
    std::unique_lock lock(watchMutex);
    while (!watchStop) {
        const auto now = Clock::now();
        for (ConnectionWatch* watch : watches) {
            if (watch->inHead && !watch->cut && now - watch->since > limits.requestDeadline) {
                // The descriptor stays open until the closed notice, which
                // waits for this lock: it is still this connection's.
                ::shutdown(watch->fd, SHUT_RDWR);
                watch->cut = true;
            }
        }
        watchWake.wait_for(lock, std::chrono::milliseconds(100));
    }
}

MHD_Result LiveServer::Impl::onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                       const char* version, const char*, std::size_t* uploadSize,
                                       void** requestContext)
{
    if (*requestContext != nullptr) {
        // The answer went out on the first call; a body is not read.
        *uploadSize = 0;
        return MHD_YES;
    }
    *requestContext = &firstCallSeen;
    try {
        return static_cast<Impl*>(cls)->answer(connection, url, method, version);
    } catch (...) {
        return queueEmpty(connection, MHD_HTTP_INTERNAL_SERVER_ERROR);
    }
}

// Called once the request line is in, before the headers: its length, for the 414.
void* LiveServer::Impl::onUri(void* cls, const char* uri, MHD_Connection* connection)
{
    auto* impl = static_cast<Impl*>(cls);
    const std::lock_guard lock(impl->watchMutex);
    if (ConnectionWatch* watch = watchOf(connection))
        watch->uriLength = std::strlen(uri);
    return nullptr;
}

void LiveServer::Impl::onConnection(void* cls, MHD_Connection* connection, void** socketContext,
                                    MHD_ConnectionNotificationCode what)
{
    auto* impl = static_cast<Impl*>(cls);
    if (what == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo* info = mhd().getConnectionInfo(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info == nullptr)
            return;
        // Each event goes out as it is written, not held back for the tab's delayed acknowledgement.
        const int on = 1;
        ::setsockopt(info->connect_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto* watch = new (std::nothrow) ConnectionWatch{info->connect_fd, Clock::now()};
        if (watch == nullptr)
            return;
        const std::lock_guard lock(impl->watchMutex);
        impl->watches.insert(watch);
        *socketContext = watch;
    } else if (what == MHD_CONNECTION_NOTIFY_CLOSED) {
        auto* watch = static_cast<ConnectionWatch*>(*socketContext);
        if (watch == nullptr)
            return;
        {
            const std::lock_guard lock(impl->watchMutex);
            impl->watches.erase(watch);
        }
        delete watch;
        *socketContext = nullptr;
    }
}

// A request answered: the connection may send the next, from now on.
void LiveServer::Impl::onCompleted(void* cls, MHD_Connection* connection, void**, MHD_RequestTerminationCode)
{
    auto* impl = static_cast<Impl*>(cls);
    const std::lock_guard lock(impl->watchMutex);
    if (ConnectionWatch* watch = watchOf(connection)) {
        watch->inHead = true;
        watch->since = Clock::now();
        watch->uriLength = 0;
    }
}

namespace {

// The path comes as sent; servedPath decodes it, once.
std::size_t keepEscaped(void*, MHD_Connection*, char* text) { return std::strlen(text); }

} // namespace

LiveServer::LiveServer(LiveServerLimits limits) : impl_(std::make_unique<Impl>(limits)) {}

LiveServer::~LiveServer() { stop(); }

std::optional<std::string> LiveServer::start()
{
    Impl& impl = *impl_;
    if (impl.daemon != nullptr)
        return "The live view is already being served.";
    if (std::string why; microhttpd(why) == nullptr)
        return why + ".";
    impl.token = hexToken();
    if (impl.token.empty())
        return std::string("No random token could be drawn: ") + std::strerror(errno) + ".";
    impl.channel.open();

    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_port = 0; // the system picks a free one
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A thread for each connection: a tab's stream waits for the next state
    // in its own thread, and a stalled client holds up only its own; with
    // poll(), not select(), no descriptor number is too high.
    const unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL;
    errno = 0;
    impl.daemon = mhd().startDaemon(
        flags, 0, nullptr, nullptr, &Impl::onRequest, &impl,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&loopback),
        MHD_OPTION_CONNECTION_LIMIT, impl.limits.connections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, impl.limits.connections,
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(impl.limits.idleTimeout.count()),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, connectionMemory,
        MHD_OPTION_THREAD_STACK_SIZE, threadStack,
        MHD_OPTION_URI_LOG_CALLBACK, &Impl::onUri, &impl,
        MHD_OPTION_NOTIFY_CONNECTION, &Impl::onConnection, &impl,
        MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted, &impl,
        MHD_OPTION_UNESCAPE_CALLBACK, &keepEscaped, &impl,
        MHD_OPTION_END);
    if (impl.daemon == nullptr) {
        const int error = errno;
        return std::string("The live view could not listen on 127.0.0.1") +
               (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + ".";
    }
    const MHD_DaemonInfo* info = mhd().getDaemonInfo(impl.daemon, MHD_DAEMON_INFO_BIND_PORT);
    impl.port = info != nullptr ? info->port : std::uint16_t{0};
    if (impl.port == 0) {
        stop();
        return "The live view's port could not be read.";
    }
    {
        const std::lock_guard lock(impl.watchMutex);
        impl.watchStop = false;
    }
    impl.watchdog = std::thread([&impl] { impl.watchRequests(); });
    return std::nullopt;
}

void LiveServer::stop()
{
    Impl& impl = *impl_;
    if (impl.daemon == nullptr)
        return;
    impl.channel.close(); // every stream ends, so that its thread can be joined
    mhd().stopDaemon(impl.daemon);
    impl.daemon = nullptr;
    impl.port = 0;
    {
        const std::lock_guard lock(impl.watchMutex);
        impl.watchStop = true;
    }
    impl.watchWake.notify_all();
    if (impl.watchdog.joinable())
        impl.watchdog.join();
}

std::uint16_t LiveServer::port() const { return impl_->port; }

std::string LiveServer::pageAddress() const
{
    const auto shown = impl_->currentSite();
    if (impl_->daemon == nullptr || !shown)
        return {};
    return "http://127.0.0.1:" + std::to_string(impl_->port.load()) + "/" + impl_->token + "/" +
           encodedPath(shown->pageName());
}

void LiveServer::serve(std::shared_ptr<const LiveSite> site)
{
    {
        const std::lock_guard lock(impl_->siteMutex);
        impl_->site = std::move(site);
    }
    impl_->channel.nextGeneration();
}

void LiveServer::publish(std::string json) { impl_->channel.publish(std::move(json)); }

std::size_t LiveServer::watchers() const { return impl_->watchers.load(); }

} // namespace tintwell

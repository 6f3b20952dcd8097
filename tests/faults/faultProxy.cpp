#include "tests/faults/faultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace faults {
namespace {

constexpr std::uint32_t kSslRequest = 80877103, kGssRequest = 80877104;

std::uint32_t bigEndian32(const char* p) {
    const auto b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Whether a client's message commits: a simple query, or a statement to prepare, that starts
// with COMMIT (or END).
bool commits(const std::string& message) {
    if (message.empty() || (message[0] != 'Q' && message[0] != 'P')) return false;
    std::size_t at = 5;
    if (message[0] == 'P') at = message.find('\0', at) + 1;  // past the statement's name
    if (at == 0 || at >= message.size()) return false;
    while (at < message.size() && std::isspace(static_cast<unsigned char>(message[at]))) ++at;
    std::string word;
    while (at < message.size() && std::isalpha(static_cast<unsigned char>(message[at])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(message[at++])));
    return word == "COMMIT" || word == "END";
}

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

}  // namespace

struct FaultProxy::Connection {
    int client = -1, server = -1;
    bool cut = false;  // guarded by the proxy's mutex: shut down from outside
};

FaultProxy::FaultProxy(int serverPort, Chaos chaos) : serverPort_(serverPort), chaos_(chaos), random_(chaos.seed) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
        throw std::runtime_error(std::string("fault proxy: cannot listen: ") + std::strerror(errno));
    port_ = ntohs(at.sin_port);
    acceptor_ = std::thread([this] { accept(); });
}

FaultProxy::~FaultProxy() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    cutAll();
    std::vector<std::pair<std::shared_ptr<Connection>, std::thread>> serving;
    {
        std::lock_guard lock(mutex_);
        serving.swap(serving_);
        served_.clear();
    }
    for (auto& [c, thread] : serving) thread.join();
}

// Joins the threads of connections that ended, so that a long run does not keep them.
void FaultProxy::joinServed() {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(mutex_);
        for (const auto& c : served_) {
            const auto at = std::find_if(serving_.begin(), serving_.end(), [&](const auto& s) { return s.first == c; });
            if (at == serving_.end()) continue;
            ended.push_back(std::move(at->second));
            serving_.erase(at);
        }
        served_.clear();
    }
    for (std::thread& t : ended) t.join();
}

void FaultProxy::onConnect(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    onConnect_ = std::move(action);
}

void FaultProxy::onFault(std::function<void(const std::string&)> log) {
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

Counts FaultProxy::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

void FaultProxy::cutAll() {
    std::lock_guard lock(mutex_);
    for (const auto& c : open_) {
        c->cut = true;
        ::shutdown(c->client, SHUT_RDWR);
        if (c->server >= 0) ::shutdown(c->server, SHUT_RDWR);
    }
}

bool FaultProxy::draw(double chance) {
    if (chance <= 0) return false;
    std::lock_guard lock(mutex_);
    return std::uniform_real_distribution<double>(0, 1)(random_) < chance;
}

void FaultProxy::fault(const std::string& what) {
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(mutex_);
        log = log_;
    }
    if (log) log(what);
}

void FaultProxy::accept() {
    while (!stopping_) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            if (stopping_) return;
            continue;
        }
        joinServed();
        auto c = std::make_shared<Connection>();
        c->client = client;
        std::lock_guard lock(mutex_);
        ++counts_.connections;
        open_.push_back(c);
        serving_.emplace_back(c, std::thread([this, c] { serve(c); }));
    }
}

// One client's connection, both ways, until either side ends it or a fault cuts it.
void FaultProxy::serve(std::shared_ptr<Connection> c) {
    std::function<void()> before;
    int delay = 0;
    {
        std::lock_guard lock(mutex_);
        before = onConnect_;
        if (chaos_.connectDelayMs > 0) delay = std::uniform_int_distribution<int>(0, chaos_.connectDelayMs)(random_);
        if (delay > 0) ++counts_.delayed;
    }
    if (before) before();
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    const int server = refusing_ ? -1 : connectTo(serverPort_);
    {
        std::lock_guard lock(mutex_);
        c->server = server;
        if (c->cut && server >= 0) ::shutdown(server, SHUT_RDWR);
    }

    const auto cut = [&](const char* what, long Counts::*counter) {
        {
            std::lock_guard lock(mutex_);
            ++(counts_.*counter);
        }
        fault(what);
    };
    std::string pending;  // from the client, not yet a whole message
    bool startup = true;  // messages without a type byte until the start-up message
    bool losing = false;  // the next answer of the server is to be lost
    char buffer[16384];
    while (server >= 0) {
        pollfd fds[2] = {{c->client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            if (losing) {  // the server has answered; the client never hears it
                cut("lost reply", &Counts::lostReplies);
                break;
            }
            if (!sendAll(c->client, buffer, static_cast<std::size_t>(n))) break;
        }
        if (fds[0].revents) {
            const ssize_t n = ::recv(c->client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            bool ended = false;
            for (;;) {
                std::size_t size = 0;
                if (startup) {
                    if (pending.size() < 8) break;
                    size = bigEndian32(pending.data());
                } else {
                    if (pending.size() < 5) break;
                    size = 1 + std::size_t(bigEndian32(pending.data() + 1));
                }
                if (size < 5 || pending.size() < size) break;
                const std::string message = pending.substr(0, size);
                pending.erase(0, size);
                if (startup) {
                    const std::uint32_t code = bigEndian32(message.data() + 4);
                    startup = code == kSslRequest || code == kGssRequest;
                } else if (draw(chaos_.cutBeforeMessage) || (commits(message) && cutNextCommit_.exchange(false))) {
                    cut("cut before a message", &Counts::cuts);
                    ended = true;
                    break;
                } else if (commits(message) && (loseNextCommit_.exchange(false) || draw(chaos_.loseCommitReply))) {
                    losing = true;
                    fault("the reply to a COMMIT is to be lost");
                    {
                        std::lock_guard lock(mutex_);
                        ++counts_.lostCommitReplies;
                    }
                } else if (draw(chaos_.loseReply)) {
                    losing = true;
                }
                if (!sendAll(server, message.data(), message.size())) {
                    ended = true;
                    break;
                }
            }
            if (ended) break;
        }
    }
    std::lock_guard lock(mutex_);
    std::erase(open_, c);
    ::shutdown(c->client, SHUT_RDWR);
    ::close(c->client);
    if (server >= 0) {
        ::shutdown(server, SHUT_RDWR);
        ::close(server);
    }
    served_.push_back(c);
}

}  // namespace faults

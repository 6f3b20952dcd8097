// A loopback proxy between stations and the database server that makes the faults a network
// makes: a connection cut before a message reaches the server, a reply lost after the server
// answered it (the connection cut right after), and new connections held back a while. It reads
// just enough of the server's wire protocol to see where each message of a client ends and
// which one commits.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace faults {

// Faults made at random, each message or connection drawing once.
struct Chaos {
    double cutBeforeMessage = 0;  // a message from a client: the connection cut before it is forwarded
    double loseReply = 0;         // a message from a client: forwarded, its reply lost, the connection cut
    double loseCommitReply = 0;   // the same, for a COMMIT
    int connectDelayMs = 0;       // a new connection held back up to this long
    unsigned seed = 1;
};

struct Counts {
    long connections = 0, cuts = 0, lostReplies = 0, lostCommitReplies = 0, delayed = 0;
};

class FaultProxy {
public:
    // Listens on a free port of 127.0.0.1 and forwards to the server's port there.
    explicit FaultProxy(int serverPort, Chaos chaos = {});
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    int port() const { return port_; }
    // The next COMMIT a client sends reaches the server; the server's answer does not reach the
    // client, whose connection is cut once the server has answered.
    void loseNextCommitReply() { loseNextCommit_ = true; }
    // The next COMMIT a client sends never reaches the server: the connection is cut before it.
    void cutBeforeNextCommit() { cutNextCommit_ = true; }
    // Done before each new connection is forwarded, on that connection's thread: a reconnect
    // that takes as long as it runs.
    void onConnect(std::function<void()> action);
    // New connections closed at once while set: a server out of reach.
    void refuseConnections(bool refuse) { refusing_ = refuse; }
    Counts counts() const;
    // Each fault made, one line, to `log` (on the proxy's threads).
    void onFault(std::function<void(const std::string&)> log);

private:
    struct Connection;
    void cutAll();  // every connection, now
    void accept();
    void serve(std::shared_ptr<Connection> c);
    void joinServed();
    bool draw(double chance);
    void fault(const std::string& what);

    const int serverPort_;
    const Chaos chaos_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> loseNextCommit_{false};
    std::atomic<bool> cutNextCommit_{false};
    std::atomic<bool> refusing_{false};
    mutable std::mutex mutex_;  // everything below
    std::mt19937 random_;
    std::function<void()> onConnect_;
    std::function<void(const std::string&)> log_;
    Counts counts_;
    std::vector<std::shared_ptr<Connection>> open_;
    std::vector<std::pair<std::shared_ptr<Connection>, std::thread>> serving_;
    std::vector<std::shared_ptr<Connection>> served_;  // ended: their threads to be joined
    std::thread acceptor_;
};

}  // namespace faults

// A small HTTP server on 127.0.0.1 for the tests of the readers that fetch pages: it
// answers GET requests with recorded pages (404 for any other target), one connection at a
// time, and stops when destroyed. A page that begins with "HTTP/" is sent as it stands,
// head and all (a redirect, say); the page kStallPage is never answered: the server holds
// the connection until the client drops it or the server stops. Every other read and wait
// is bounded.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace formatstest {

inline const std::string kStallPage = "(no answer)";

class LoopbackServer {
public:
    // Pages by request target ("/path?query"); a query value named dropKey is taken out
    // of the target before the lookup (and kept in the requests seen).
    LoopbackServer(std::map<std::string, std::string> pages, std::string dropKey)
        : pages_(std::move(pages)), dropKey_(std::move(dropKey)) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listen_, 8) != 0)
            return;
        socklen_t length = sizeof address;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) close(listen_);
    }
    int Port() const { return port_; }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        // At most a few minutes in all, whatever the tests do.
        for (int rounds = 0; !stop_ && rounds < 3000; ++rounds) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const int client = accept(listen_, nullptr, nullptr);
            if (client < 0) continue;
            Answer(client);
            close(client);
        }
    }
    void Answer(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t space = request.find(' '), space2 = request.find(' ', space + 1);
        if (space == std::string::npos || space2 == std::string::npos) return;
        std::string target = request.substr(space + 1, space2 - space - 1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(target);
        }
        const std::string marker = "&" + dropKey_ + "=";
        if (const std::size_t at = target.find(marker); !dropKey_.empty() && at != std::string::npos) {
            const std::size_t end = target.find('&', at + 1);
            target.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
        const auto page = pages_.find(target);
        if (page != pages_.end() && page->second == kStallPage) {
            while (!stop_) {
                pollfd p{client, POLLIN, 0};
                if (poll(&p, 1, 100) > 0 && recv(client, buffer, sizeof buffer, 0) <= 0) return;
            }
            return;
        }
        if (page != pages_.end() && page->second.rfind("HTTP/", 0) == 0) {
            Send(client, page->second);
            return;
        }
        const std::string body = page != pages_.end() ? page->second : "<error code=\"404\"/>";
        const std::string head = std::string(page != pages_.end() ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                 "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n";
        Send(client, head + body);
    }
    static void Send(int client, const std::string& all) {
        for (std::size_t sent = 0; sent < all.size();) {
            const ssize_t n = send(client, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    std::map<std::string, std::string> pages_;
    std::string dropKey_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace formatstest

// wobble-service: the game's small web service. Serves until SIGINT or SIGTERM.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <fstream>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "service/ServerLimits.h"
#include "service/ServiceRoutes.h"
#include "service/ServiceServer.h"
#include "service/StoreOrderBook.h"
#include "service/StoreRoutes.h"

namespace {

// An option that was not given keeps its default here. An empty path means "not given", which main
// turns into a default file, an order book in memory or plain HTTP.
struct Flags {
    int port = 8765;
    std::string bind = "127.0.0.1";
    std::string cert_path;
    std::string key_path;
    std::string receipt_key;
    std::string orders_path;
    std::string coupons_path;
    std::string packages_path;
    std::string pictures_dir;
    bool help = false;
};

void PrintUsage(std::ostream& out) {
    out << "usage: wobble-service [--port N] [--bind ADDR] [--cert FILE --key FILE] [--coupons FILE]\n"
           "                     [--packages FILE] [--pictures DIR]\n"
           "                     [--receipt-key KEY | --receipt-key-file FILE] [--orders FILE]\n"
           "  --port N     port to listen on (default 8765; 0 picks a free one)\n"
           "  --bind ADDR  address to listen on (default 127.0.0.1)\n"
           "  --cert FILE  PEM certificate chain; with --key, serves HTTPS\n"
           "  --key FILE   PEM private key for --cert\n"
           "  --coupons FILE  the coupon table (default: coupons.json beside the program)\n"
           "  --packages FILE  the cross-promotion package list (default: packages.json beside the program)\n"
           "  --pictures DIR   promotion pictures and video thumbnails (default: pictures/ beside the program)\n"
           "  --receipt-key KEY  signs store receipts; the store routes are served only with it\n"
           "  --receipt-key-file FILE  the same key from the file's first line (kept out of the process list)\n"
           "  --orders FILE      the store's order book (default: kept in memory only)\n"
           "  --help       this text\n";
}

// Fills flags from the command line; returns why it could not, or an empty string.
std::string ParseFlags(int argc, char** argv, Flags& flags) {
    // Options are taken left to right and a repeated one overwrites the earlier value. --help does
    // not end the loop, so a bad option after it is still reported as an error.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            flags.help = true;
            continue;
        }
        // Names are checked before values, so an unknown last option is called unknown and not
        // short of a value. A new option must be added both to this list and to the chain below,
        // whose final else takes whatever is left as --key.
        if (arg != "--port" && arg != "--bind" && arg != "--cert" && arg != "--key" && arg != "--coupons" &&
            arg != "--packages" && arg != "--pictures" && arg != "--receipt-key" &&
            arg != "--receipt-key-file" && arg != "--orders") {
            return "unknown option " + std::string(arg);
        }
        if (i + 1 >= argc) return std::string(arg) + " needs a value";
        // The next argument is taken as the value whatever it looks like: "--bind --port" sets the
        // address to "--port".
        const std::string_view value = argv[++i];
        if (arg == "--port") {
            int port = -1;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            // The whole text must be the number. For "80x" the parse yields 80 but stops at the x,
            // so end is short of the text's end; "70000" parses fully and fails the range; an
            // empty value sets ec.
            if (ec != std::errc{} || end != value.data() + value.size() || port < 0 || port > 65535) {
                return "--port wants a number from 0 to 65535, not \"" + std::string(value) + "\"";
            }
            flags.port = port;
        } else if (arg == "--bind") {
            flags.bind = value;
        } else if (arg == "--coupons") {
            flags.coupons_path = value;
        } else if (arg == "--packages") {
            flags.packages_path = value;
        } else if (arg == "--pictures") {
            flags.pictures_dir = value;
        } else if (arg == "--receipt-key") {
            if (value.empty()) return "--receipt-key wants a key that is not empty";
            flags.receipt_key = value;
        } else if (arg == "--receipt-key-file") {
            std::ifstream in{std::string(value)};
            // A file that cannot be opened, an empty one and one with a blank first line all end
            // in the same message. Later lines are not read.
            if (!in || !std::getline(in, flags.receipt_key) || flags.receipt_key.empty())
                return "--receipt-key-file: no key on the first line of " + std::string(value);
        } else if (arg == "--orders") {
            flags.orders_path = value;
        } else if (arg == "--cert") {
            flags.cert_path = value;
        } else {
            flags.key_path = value;
        }
    }
    // Both empty means HTTP and both set means HTTPS; the two tests differ only when exactly one
    // was given.
    if (flags.cert_path.empty() != flags.key_path.empty()) {
        return "--cert and --key go together: HTTPS needs both the certificate and its key";
    }
    return {};
}

}  // namespace

// Order matters here: signals are blocked before any thread starts, routes are mounted before the
// port is bound, and the accept loop runs on its own thread while main waits for a signal. The
// exit code is 2 for a bad command line or an unusable coupon or package file, 1 when the
// certificate, order book, port or accept loop fails, and 0 after --help or a stop by signal.
int main(int argc, char** argv) {
    Flags flags;
    if (const std::string error = ParseFlags(argc, argv, flags); !error.empty()) {
        std::cerr << "wobble-service: " << error << "\n";
        PrintUsage(std::cerr);
        return 2;
    }
    if (flags.help) {
        PrintUsage(std::cout);
        return 0;
    }

    // The main thread takes SIGINT and SIGTERM with sigwait; every thread started below inherits the block,
    // so no handler ever runs in the middle of httplib.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // A blocked signal stays pending, so a Ctrl-C during startup is not lost: it ends the wait as
    // soon as sigwait is reached.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    const bool tls = !flags.cert_path.empty();
    const wobble::service::ServerLimits limits;
    // Held by the base type so that everything after this choice treats HTTP and HTTPS alike.
    std::unique_ptr<httplib::Server> server;
    if (tls) {
        auto ssl = std::make_unique<httplib::SSLServer>(flags.cert_path.c_str(), flags.key_path.c_str());
        if (!ssl->is_valid()) {
            std::cerr << "wobble-service: cannot load the certificate " << flags.cert_path << " with the key "
                      << flags.key_path << "\n";
            return 1;
        }
        // httplib's own connection loop: the timeouts bound each wait, not a whole trickled request.
        wobble::service::ApplyLimits(*ssl, limits);
        server = std::move(ssl);
    } else {
        auto plain = std::make_unique<wobble::service::ServiceServer>(limits);
        // Set while the pointer still has its concrete type, before it moves into the base
        // pointer. The limits are captured by copy, and dividing by 1000.0 keeps fractions: a
        // count of 1500 prints as 1.5 s.
        plain->on_deadline_missed = [limits](const std::string& remote_addr) {
            std::cerr << "wobble-service: " << remote_addr << " dropped: request not complete within "
                      << limits.request_deadline.count() / 1000.0 << " s\n";
        };
        server = std::move(plain);
    }
    // The query is left out: it is the client's business and may carry tokens.
    server->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        std::cerr << "wobble-service: " << request.remote_addr << " " << request.method << " " << request.path
                  << " " << response.status << "\n";
    });
    wobble::service::ServiceOptions options;
    const std::string coupons =
        flags.coupons_path.empty() ? wobble::service::CouponTable::DefaultPath() : flags.coupons_path;
    // Having no default table is only worth a warning, and the service runs on without one. A
    // table that was found or named but does not load ends the program below, so a broken file is
    // noticed at startup.
    if (coupons.empty()) {
        std::cerr << "wobble-service: no coupons.json beside the program; every coupon is worth 0\n";
    } else {
        std::string why;
        auto table = wobble::service::CouponTable::Load(coupons, &why);
        if (!table) {
            std::cerr << "wobble-service: coupon table: " << why << "\n";
            return 2;
        }
        // Shared as const, so whoever holds the options can read the table but not change it
        // through this pointer.
        options.coupons = std::make_shared<const wobble::service::CouponTable>(std::move(*table));
    }
    const std::string packages =
        flags.packages_path.empty() ? wobble::service::PromotionContent::DefaultListPath() : flags.packages_path;
    const std::string pictures =
        flags.pictures_dir.empty() ? wobble::service::PromotionContent::DefaultPicturesDir() : flags.pictures_dir;
    // Same rule as for the coupons: a missing default list is a warning, one that fails to load is
    // fatal. The pictures directory is used only together with a list.
    if (packages.empty()) {
        std::cerr << "wobble-service: no packages.json beside the program; the package list is empty\n";
    } else {
        std::string why;
        auto content = wobble::service::PromotionContent::Load(packages, pictures, &why);
        if (!content) {
            std::cerr << "wobble-service: package list: " << why << "\n";
            return 2;
        }
        options.promotion = std::make_shared<const wobble::service::PromotionContent>(std::move(*content));
    }
    options.scheme = tls ? "https" : "http";
    wobble::service::MountRoutes(*server, options);
    // The store routes are given a pointer to this object, so it lives in main itself and stays
    // alive until after loop.join().
    wobble::service::StoreOrderBook orders;
    // The receipt key alone decides whether the store exists. An order file without a key is
    // refused instead of ignored, so nobody believes orders are being kept when no store is
    // served.
    if (!flags.receipt_key.empty()) {
        std::string why;
        if (!orders.Open(flags.orders_path, &why)) {
            std::cerr << "wobble-service: " << why << "\n";
            return 1;
        }
        wobble::service::MountStoreRoutes(*server, {flags.receipt_key, &orders, nullptr});
        std::cerr << "wobble-service: store open, orders "
                  << (flags.orders_path.empty() ? "in memory only" : "in " + flags.orders_path) << "\n";
    } else if (!flags.orders_path.empty()) {
        std::cerr << "wobble-service: --orders needs --receipt-key\n";
        return 2;
    }

    // Binding is separate from accepting so that the real port is known before the loop starts:
    // with --port 0 the result is the port that was picked, and the line printed below shows it.
    const int port = wobble::service::BindWithBacklog(*server, flags.bind, flags.port, limits.listen_backlog);
    if (port <= 0) {
        std::cerr << "wobble-service: cannot listen on " << flags.bind << ":" << flags.port << "\n";
        return 1;
    }

    // These flags tell a requested stop from a loop that ended by itself: main sets stopping
    // before it calls stop(), and the loop thread sets loop_ended once listening returns. The
    // thread uses both, and the server, by reference, so it must be joined on every way out of
    // main.
    std::atomic<bool> stopping{false};
    std::atomic<bool> loop_ended{false};
    std::thread loop([&] {
        server->listen_after_bind();
        // Set before the signal is sent, so main finds it true when that signal wakes it.
        loop_ended = true;
        // Wakes the sigwait below when the loop dies on its own.
        if (!stopping) kill(getpid(), SIGTERM);
    });
    // stop() does nothing before the accept loop runs, so the signal wait starts only after it does.
    while (!server->is_running() && !loop_ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop can end before is_running() was ever seen true. The SIGTERM its thread then sends
    // stays blocked and pending, so it does not cut this exit short.
    if (loop_ended && !server->is_running()) {
        loop.join();
        std::cerr << "wobble-service: the accept loop did not start on " << flags.bind << ":" << port << "\n";
        return 1;
    }

    const bool ipv6 = flags.bind.find(':') != std::string::npos;
    std::cout << "wobble-service listening on " << (tls ? "https" : "http") << "://"
              << (ipv6 ? "[" + flags.bind + "]" : flags.bind) << ":" << port << std::endl;

    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    // Must be read before stop(), which makes the loop end as well and would make every normal
    // stop look like a failure.
    const bool failed = loop_ended && !stopping;
    // Set before stop() so that the loop thread, on its way out, does not send another SIGTERM.
    stopping = true;
    server->stop();
    loop.join();
    if (failed) {
        std::cerr << "wobble-service: the accept loop ended unexpectedly\n";
        return 1;
    }
    std::cerr << "wobble-service: stopped by " << (signal_number == SIGINT ? "SIGINT" : "SIGTERM") << "\n";
    return 0;
}

/*
 * Holds the URL helpers that go with the HTTP client: percent-encoding for query values, and the
 * test that decides whether a URL points at this machine. IsLoopbackUrl peels the URL apart in
 * order (scheme, authority, user part, host, port) and answers false at the first thing it cannot
 * read plainly. What remains must be "localhost", a 127.x.x.x address or the IPv6 loopback.
 */
#include "platform/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace wobble {

namespace {

bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// One decimal octet, 0..255, without leading zeros: "010" would read as octal to some resolvers.
bool IsOctet(std::string_view part) {
    // The three-digit limit also keeps value at 999 or less, so the sum below cannot overflow.
    if (part.empty() || part.size() > 3) return false;
    if (part.size() > 1 && part[0] == '0') return false;
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= 255;
}

// Only the plain dotted-quad form; shorthand like "127.1" or hex is refused rather than guessed.
bool IsLoopbackIpv4(std::string_view host) {
    std::string_view parts[4];
    std::size_t count = 0;
    for (;;) {
        // Tested before the write, so parts is never indexed past its end.
        if (count == 4) return false;  // a fifth part
        const auto dot = host.find('.');
        parts[count++] = host.substr(0, dot);
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    if (count != 4) return false;
    if (parts[0] != "127") return false;
    return std::all_of(parts + 1, parts + 4, IsOctet);
}

bool IsLoopbackIpv6(std::string_view bracketed) {
    if (bracketed.size() < 3 || bracketed.front() != '[' || bracketed.back() != ']') return false;
    // inet_pton needs a terminated string, which a view does not promise, hence the copy.
    const std::string inner(bracketed.substr(1, bracketed.size() - 2));
    in6_addr addr{};
    if (inet_pton(AF_INET6, inner.c_str(), &addr) != 1) return false;  // also refuses zone ids
    // Comparing the parsed bytes rather than the text lets "[::1]" and "[0:0:0:0:0:0:0:1]" both
    // match.
    return std::memcmp(&addr, &in6addr_loopback, sizeof addr) == 0;
}

}  // namespace

std::string EscapeUrl(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Bytes above 0x7F may be negative as char and would index kHex wrongly. As unsigned, the
        // bytes C3 A9 come out as "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

bool IsLoopbackUrl(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return false;
    for (char c : url.substr(0, scheme_end)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    std::string_view authority = url.substr(scheme_end + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Anything odd in the authority is refused: a wrong "yes" here sends plain HTTP off the machine.
    for (char c : authority) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '\\' || c == '%') return false;
    }
    const auto at = authority.find('@');
    if (at != std::string_view::npos) {
        if (authority.find('@', at + 1) != std::string_view::npos) return false;
        authority.remove_prefix(at + 1);
    }

    std::string_view host;
    std::string_view port;
    // An IPv6 host contains colons itself, so its port can only be looked for after the closing
    // bracket.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port = rest.substr(1);
        }
    } else {
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    // An empty port passes, so "localhost:" counts as "localhost".
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    if (port.size() > 5) return false;

    if (host.empty()) return false;
    if (host.front() == '[') return IsLoopbackIpv6(host);
    return EqualsNoCase(host, "localhost") || IsLoopbackIpv4(host);
}

}  // namespace wobble

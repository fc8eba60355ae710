/*
 * Puts a switch in front of the C library's network functions. Each wrapper below looks up the
 * next function of its name, asks the shared flag, and either reports an error that callers know
 * from a real network failure or passes its arguments on unchanged. The flag and the refusal
 * counter are atomics, so the wrappers may run on several threads at once.
 */
#include "TNetworkGate.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

std::atomic<bool> GateClosed{false};
std::atomic<long> GateRefusals{0};

bool IsIpFamily(int family) {
  return family == AF_INET || family == AF_INET6 || family == AF_PACKET;
}

bool IsIpAddress(const void *address, socklen_t length) {
  // The family is read only when length covers it. A null address, as in sendto on a connected
  // socket, is not an IP address here, so that call is passed on.
  if (!address || length < socklen_t(sizeof(sa_family_t))) return false;
  return IsIpFamily(static_cast<const sockaddr *>(address)->sa_family);
}

// The result is always true, so that it can end an && chain: the count and errno change only when
// the gate is closed and the family is one of IP.
bool Refuse() {
  GateRefusals.fetch_add(1, std::memory_order_relaxed);
  errno = ENETUNREACH;
  return true;
}

// The C library's own function of that name.
template <typename F>
F Next(const char *name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

void TNetworkGate::SetClosed(bool closed) { GateClosed.store(closed); }

bool TNetworkGate::Closed() { return GateClosed.load(); }

long TNetworkGate::Refusals() { return GateRefusals.load(); }

extern "C" {

int socket(int domain, int type, int protocol) {
  using F = int (*)(int, int, int);
  // Looked up once; the initialization of a local static is thread-safe.
  static const F next = Next<F>("socket");
  if (GateClosed.load(std::memory_order_relaxed) && IsIpFamily(domain) && Refuse()) return -1;
  return next(domain, type, protocol);
}

int connect(int fd, const sockaddr *address, socklen_t length) {
  using F = int (*)(int, const sockaddr *, socklen_t);
  static const F next = Next<F>("connect");
  if (GateClosed.load(std::memory_order_relaxed) && IsIpAddress(address, length) && Refuse())
    return -1;
  return next(fd, address, length);
}

ssize_t sendto(int fd, const void *data, size_t size, int flags, const sockaddr *address,
               socklen_t length) {
  using F = ssize_t (*)(int, const void *, size_t, int, const sockaddr *, socklen_t);
  static const F next = Next<F>("sendto");
  if (GateClosed.load(std::memory_order_relaxed) && IsIpAddress(address, length) && Refuse())
    return -1;
  return next(fd, data, size, flags, address, length);
}

ssize_t sendmsg(int fd, const msghdr *message, int flags) {
  using F = ssize_t (*)(int, const msghdr *, int);
  static const F next = Next<F>("sendmsg");
  if (GateClosed.load(std::memory_order_relaxed) && message &&
      IsIpAddress(message->msg_name, message->msg_namelen) && Refuse())
    return -1;
  return next(fd, message, flags);
}

int sendmmsg(int fd, mmsghdr *messages, unsigned int count, int flags) {
  using F = int (*)(int, mmsghdr *, unsigned int, int);
  static const F next = Next<F>("sendmmsg");
  // One IP destination refuses the whole batch, as one refusal, before any message goes out.
  if (GateClosed.load(std::memory_order_relaxed) && messages) {
    for (unsigned int i = 0; i < count; ++i)
      if (IsIpAddress(messages[i].msg_hdr.msg_name, messages[i].msg_hdr.msg_namelen) && Refuse())
        return -1;
  }
  return next(fd, messages, count, flags);
}

int getaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **result) {
  using F = int (*)(const char *, const char *, const addrinfo *, addrinfo **);
  static const F next = Next<F>("getaddrinfo");
  // A lookup is a packet to the name server, with the name as its payload.
  if (GateClosed.load(std::memory_order_relaxed) && node) {
    // getaddrinfo reports by its return code and not by errno, so Refuse does not fit here. A null
    // node asks for no name and is passed on.
    GateRefusals.fetch_add(1, std::memory_order_relaxed);
    return EAI_NONAME;
  }
  return next(node, service, hints, result);
}

}  // extern "C"

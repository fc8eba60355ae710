#pragma once

// Keeps the viewer's process off the network while the browser pane shows a page offline.
//
// The web engine does its networking inside this process: requests, WebSockets, WebTransport
// and QUIC, WebRTC's STUN and TURN sockets, and name lookups. The request policy sees only part
// of that. So while the gate is closed, this process makes no IP socket, connects none, sends no
// datagram and looks up no host name: the C library's socket(), connect(), sendto(), sendmsg(),
// sendmmsg() and getaddrinfo() are wrapped in the executable and refuse for the address families
// of IP. Local sockets (the display, the session bus, the instance channel) are not affected.
//
// The wrappers take effect in every executable that links this library and exports them
// (the library's link options do), which olvview and the tests of the pane do.
class TNetworkGate {
 public:
  static void SetClosed(bool closed);
  static bool Closed();
  // How many calls the gate refused since the start.
  static long Refusals();
};

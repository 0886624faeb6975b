#!/usr/bin/env python3
"""Serves generated iCal feeds on 127.0.0.1 for the fetch measurements (bench_feed_fetch).

  /feed?mb=N&future=P&chunked=0|1  a valid feed of about N MB; P percent of its events lie in
                                   2099, the rest ended in 2000, each at a minute of its own
                                   (events sharing a start all get a line); Content-Length
                                   unless chunked
  /endless                         valid events, chunked, for ever

Prints the port it listens on, then serves until killed.
"""
import http.server
import socketserver
import sys
import urllib.parse

EVENT = ("BEGIN:VEVENT\r\nUID:{i}@bench.invalid\r\nSUMMARY:Meeting {i} \u4f1a\u8b70\r\n"
         "DTSTART:{year}{day}T{hour:02}{minute:02}00Z\r\nDTEND:{year}{day}T{hour:02}{minute:02}59Z\r\nEND:VEVENT\r\n")
_feeds = {}


def event(i, future_percent):
    day = 101 + (i // 1440) % 28 + 100 * ((i // (1440 * 28)) % 12)  # MMDD, a minute per event
    return EVENT.format(i=i, year=2099 if i % 100 < future_percent else 2000, day=f"{day:04}",
                        hour=(i // 60) % 24, minute=i % 60).encode()


def feed(megabytes, future_percent):
    key = (megabytes, future_percent)
    if key not in _feeds:
        parts = [b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"]
        size, i = 0, 0
        while size < megabytes * 1_000_000:
            parts.append(event(i, future_percent))
            size += len(parts[-1])
            i += 1
        parts.append(b"END:VCALENDAR\r\n")
        _feeds[key] = b"".join(parts)
    return _feeds[key]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        try:
            if url.path == "/feed":
                body = feed(int(query.get("mb", "10")), int(query.get("future", "100")))
                self.send_response(200)
                self.send_header("Content-Type", "text/calendar; charset=utf-8")
                if query.get("chunked") == "1":
                    self.send_header("Transfer-Encoding", "chunked")
                    self.end_headers()
                    for at in range(0, len(body), 1 << 16):
                        piece = body[at:at + (1 << 16)]
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    self.wfile.write(b"0\r\n\r\n")
                else:
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
            elif url.path == "/endless":
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                i = 0
                while True:
                    piece = b"".join(event(i + k, 100) for k in range(400))
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    i += 400
            else:
                self.send_error(404)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


with socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler) as server:
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()

#!/usr/bin/python3
"""An FTP (or explicit-TLS FTPS) server on 127.0.0.1 for the tests.

Usage: ftpserver.py ROOT USER PASSWORD [CERT KEY]
Prints "READY <port>" once it listens; serves until it is terminated.

With OV_FTP_PROXY_HOME set it also plays an FTP proxy of the SITE and OPEN kinds: the user "proxy" (password
"proxypass", home OV_FTP_PROXY_HOME) logs in first, "SITE host" or "OPEN host" is accepted, and the USER and
PASS that follow log in as the real user. As a proxy of the USER@HOST kind it knows the user
"viaproxy@files.example" (password "proxied", home ROOT), a login that only a client naming the server after
the "@" can use. It refuses SIZE for files whose names begin with "nosize", as some servers do.

Switches for the upload tests, in the environment: OV_FTP_REFUSE_PASSIVE refuses PASV and EPSV,
OV_FTP_REFUSE_ACTIVE refuses PORT and EPRT, OV_FTP_DROP_BYTES=N cuts the data connection of every upload to a
file whose name begins with "dropstor" once exactly N bytes of it were written (the server keeps those), and
OV_FTP_LOG=path appends one line per login ("LOGIN user"), data-connection command ("PASV", "EPSV", "PORT",
"EPRT") and upload ("STOR name", "APPE name"). OV_FTP_IDLE_TIMEOUT=S closes a control connection idle for
S seconds, as servers drop sessions kept open between articles.
"""
import os
import socket
import struct
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.ioloop import RetryError
from pyftpdlib.servers import FTPServer


def log_line(text):
    path = os.environ.get("OV_FTP_LOG")
    if path:
        with open(path, "a") as log:
            log.write(text + "\n")


def with_upload_switches(base):
    refuse_passive = bool(os.environ.get("OV_FTP_REFUSE_PASSIVE"))
    refuse_active = bool(os.environ.get("OV_FTP_REFUSE_ACTIVE"))
    drop_bytes = int(os.environ.get("OV_FTP_DROP_BYTES", "0"))
    base_dtp = base.dtp_handler

    class DroppingDTPHandler(base_dtp):
        # Cuts an upload to a "dropstor" file off abruptly (a reset, then "426") once exactly drop_bytes of it
        # were written on this data connection, however the reads fall: what came beyond is dropped, so
        # where the cut lands never depends on the machine's load.
        def cutting(self):
            name = os.path.basename(getattr(self.file_obj, "name", "") or "")
            return drop_bytes and self.receive and name.startswith("dropstor") and not self._closed

        def handle_read(self):
            if not self.cutting():
                return super().handle_read()
            try:
                chunk = self.recv(self.ac_in_buffer_size)
            except RetryError:
                return
            except socket.error:
                self.handle_error()
                return
            if not chunk:
                self.transfer_finished = True
                return
            if self._data_wrapper is not None:
                chunk = self._data_wrapper(chunk)
            room = drop_bytes - self.tot_bytes_received
            self.file_obj.write(chunk[:room])
            self.tot_bytes_received += min(len(chunk), room)
            if self.tot_bytes_received >= drop_bytes:
                self.file_obj.flush()
                try:
                    self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                except OSError:
                    pass
                self._resp = ("426 Connection closed; transfer aborted.", lambda *a, **k: None)
                self.close()

        handle_read_event = handle_read

    class SwitchHandler(base):
        dtp_handler = DroppingDTPHandler
        timeout = int(os.environ.get("OV_FTP_IDLE_TIMEOUT", "0")) or base.timeout

        def pre_process_command(self, line, cmd, arg):
            if cmd in ("PASV", "EPSV", "PORT", "EPRT"):
                log_line(cmd)
                if (refuse_passive and cmd in ("PASV", "EPSV")) or (refuse_active and cmd in ("PORT", "EPRT")):
                    self.respond("502 Command not implemented here.")
                    return None
            elif cmd in ("STOR", "APPE"):
                log_line("%s %s" % (cmd, arg))
            return super().pre_process_command(line, cmd, arg)

        def on_login(self, username):
            log_line("LOGIN %s" % username)
            return super().on_login(username)

    return SwitchHandler


def main():
    root, user, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    if len(sys.argv) > 5:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class PatientTLSDTPHandler(TLS_DTPHandler):
            # libcurl starts TLS on a passive data connection before it sends the transfer command;
            # pyftpdlib would close such a connection as unexpected. Let the handshake run, then wait.
            def readable(self):
                if getattr(self, "_ssl_accepting", False):
                    return True
                if not self.receive and not self._initialized:
                    return False
                return super().readable()

        handler = TLS_FTPHandler
        handler.dtp_handler = PatientTLSDTPHandler
        handler.certfile = sys.argv[4]
        handler.keyfile = sys.argv[5]
        handler.tls_control_required = True
        handler.tls_data_required = True
    sized = handler

    class SizeHandler(sized):
        # Some servers do not tell file sizes: files named "nosize..." stand for them.
        def ftp_SIZE(self, path):
            if os.path.basename(path).startswith("nosize"):
                self.respond("502 SIZE not implemented.")
                return None
            return super().ftp_SIZE(path)

    handler = SizeHandler
    handler = with_upload_switches(handler)
    proxy_home = os.environ.get("OV_FTP_PROXY_HOME")
    if proxy_home:
        authorizer.add_user("proxy", "proxypass", proxy_home, perm="elr")
        authorizer.add_user("viaproxy@files.example", "proxied", root, perm="elr")
        base = handler

        class ProxyHandler(base):
            def pre_process_command(self, line, cmd, arg):
                if cmd in ("SITE", "OPEN") and self.authenticated and arg and \
                        arg.split(" ")[0].upper() not in ("CHMOD", "HELP", "MFMT"):
                    self.respond("220 Connected to %s." % arg)
                    return None
                return super().pre_process_command(line, cmd, arg)

        handler = ProxyHandler
    handler.authorizer = authorizer
    handler.permit_privileged_ports = True
    handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), handler)
    print("READY %d" % server.address[1], flush=True)
    # Idle sessions are timed by the loop's scheduler, which runs only when the poll wakes up.
    poll_seconds = 0.2 if os.environ.get("OV_FTP_IDLE_TIMEOUT") else None
    server.serve_forever(timeout=poll_seconds, handle_exit=True)


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.WARNING)
    main()

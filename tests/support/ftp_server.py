# A real FTP server on 127.0.0.1 for the tests: one user with full rights in one folder,
# on a port the system picks. Prints "PORT <n>" once it listens.
#   ftp_server.py ROOT USER PASSWORD [--no-mlsd]
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password = sys.argv[1:4]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")


class Handler(FTPHandler):
    pass


Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0.1  # a wrong password is answered at once, not after 3 s
Handler.passive_ports = None
if "--no-mlsd" in sys.argv[4:]:
    # A server of the older kind, with the plain listing only.
    Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}

server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT", server.socket.getsockname()[1], flush=True)
server.serve_forever()

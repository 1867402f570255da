"""An RFB 3.8 server that offers only the Apple sign-in (security type 30), written with pycryptodome.

It prints its port, serves one client and prints what it learned, one "key value" line each:
  user / password   the decrypted credentials (hex), up to their zero bytes
  known-answer      "match" when the client's bytes equal those computed here from the client's private key and
                    padding given on the command line, else "differ"
Usage: apple_sign_in_server.py USER PASSWORD CLIENT_X_HEX PAD_HEX [MODULUS_BYTES]
"""
import hashlib
import socket
import struct
import sys

from Cryptodome.Cipher import AES
from Cryptodome.Util.number import getPrime

user, password, client_x_hex, pad_hex = sys.argv[1:5]
n = int(sys.argv[5]) if len(sys.argv) > 5 else 128
p = getPrime(n * 8)
g = 2
server_y = 0x1234567890ABCDEF1234567890ABCDEF
server_public = pow(g, server_y, p)


def read_exact(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            raise SystemExit("client closed")
        data += chunk
    return data


def expected_response(x_bytes, pad):
    x = int.from_bytes(x_bytes, "big")
    secret = pow(server_public, x, p).to_bytes(n, "big")
    key = hashlib.md5(secret).digest()
    block = bytearray(pad)
    for offset, text in ((0, user.encode()), (64, password.encode())):
        text = text[:63]
        block[offset:offset + len(text)] = text
        block[offset + len(text)] = 0
    return AES.new(key, AES.MODE_ECB).encrypt(bytes(block)) + pow(g, x, p).to_bytes(n, "big")


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
print(listener.getsockname()[1], flush=True)
listener.settimeout(60)
conn, _ = listener.accept()
conn.settimeout(60)
conn.sendall(b"RFB 003.008\n")
read_exact(conn, 12)
conn.sendall(bytes([1, 30]))
read_exact(conn, 1)
conn.sendall(struct.pack(">HH", g, n) + p.to_bytes(n, "big") + server_public.to_bytes(n, "big"))
response = read_exact(conn, 128 + n)
client_public = int.from_bytes(response[128:], "big")
key = hashlib.md5(pow(client_public, server_y, p).to_bytes(n, "big")).digest()
block = AES.new(key, AES.MODE_ECB).decrypt(response[:128])
got_user = block[:64].split(b"\0")[0]
got_password = block[64:].split(b"\0")[0]
print("user", got_user.hex(), flush=True)
print("password", got_password.hex(), flush=True)
if client_x_hex != "-":
    same = response == expected_response(bytes.fromhex(client_x_hex), bytes.fromhex(pad_hex))
    print("known-answer", "match" if same else "differ", flush=True)
if got_user == user.encode()[:63] and got_password == password.encode()[:63]:
    conn.sendall(struct.pack(">I", 0) + struct.pack(">HH", 4, 2) + bytes(16) + struct.pack(">I", 3) + b"mac")
else:
    reason = b"authentication failed"
    conn.sendall(struct.pack(">II", 1, len(reason)) + reason)
read_exact(conn, 20 + 24)
conn.close()

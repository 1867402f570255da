"""The other side of a SPAKE2 pairing, played by Debian's python3-spake2 for the interoperability tests.

Usage: spake2_peer.py A|B PASSWORD_HEX PEER_MESSAGE_HEX
Starts the given side with the pairing identities, finishes with the peer's message and prints its own message
and the key, both in hex, on one line.
"""
import sys

from spake2 import SPAKE2_A, SPAKE2_B

side, password_hex, peer_hex = sys.argv[1:4]
kind = SPAKE2_A if side == "A" else SPAKE2_B
state = kind(bytes.fromhex(password_hex), idA=b"varno-sharer", idB=b"varno-viewer")
message = state.start()
key = state.finish(bytes.fromhex(peer_hex))
print(message.hex(), key.hex())

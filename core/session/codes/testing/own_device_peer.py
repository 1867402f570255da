"""An independent computation of the own-device pairing secret for the tests.

Arguments: own private key (hex), other device's public key (hex), role (sharer or viewer), session id.
Prints the own public key and the secret, one a line, in lower-case hex.
"""
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

LABEL = b"varno-own-device/1"

own = X25519PrivateKey.from_private_bytes(bytes.fromhex(sys.argv[1]))
other_public = bytes.fromhex(sys.argv[2])
role = sys.argv[3]
session_id = sys.argv[4].encode()

own_public = own.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)
shared = own.exchange(X25519PublicKey.from_public_bytes(other_public))
if role == "sharer":
    info = LABEL + own_public + other_public + session_id
else:
    info = LABEL + other_public + own_public + session_id
secret = HKDF(algorithm=hashes.SHA256(), length=32, salt=LABEL, info=info).derive(shared)
print(own_public.hex())
print(secret.hex())

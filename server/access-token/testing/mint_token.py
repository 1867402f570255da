"""Mints tokens the way the account service does, with python3-cryptography as an independent signer.

Usage: mint_token.py PAYLOAD_B64URL...  Each argument is a JSON payload in base64url.
Prints the public key (base64url, no padding) and then one token per payload, one a line.
"""
import base64
import json
import sys

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey


def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def unb64url(text: str) -> bytes:
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


key = Ed25519PrivateKey.generate()
public = key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
print(b64url(public))
header = b64url(json.dumps({"alg": "EdDSA", "typ": "JWT"}, separators=(",", ":")).encode())
for arg in sys.argv[1:]:
    signed = header + "." + b64url(unb64url(arg))
    print(signed + "." + b64url(key.sign(signed.encode("ascii"))))

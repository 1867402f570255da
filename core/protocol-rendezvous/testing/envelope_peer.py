"""The other end of the interop test: Envelopes through Python's own protobuf implementation.

    envelope_peer.py decode FILE   each line is the hex of an encoded Envelope; prints, per line, the hex of
                                   Python's re-encoding, a tab, and the decoded Envelope in text format
    envelope_peer.py encode FILE   each line is an Envelope in text format; prints the hex of its encoding

The generated modules come from PYTHONPATH.
"""
import sys

from google.protobuf import text_format

from varno.rendezvous.v1 import envelope_pb2


def decode(lines):
    for line in lines:
        envelope = envelope_pb2.Envelope()
        envelope.ParseFromString(bytes.fromhex(line))
        text = text_format.MessageToString(envelope, as_one_line=True)
        print(envelope.SerializeToString().hex() + "\t" + text)


def encode(lines):
    for line in lines:
        envelope = text_format.Parse(line, envelope_pb2.Envelope())
        print(envelope.SerializeToString().hex())


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    {"decode": decode, "encode": encode}[mode](lines)


main()

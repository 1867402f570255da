"""The Python protobuf library as an independent peer of the varno.share.v1 codec.

Usage: interop_peer.py decode|encode <folder of the generated modules>
Each line of standard input is "<message type> <framed|bare> <payload>":
- decode: the payload is the hex of an encoding; prints the message in text format on one line;
- encode: the payload is the message in text format; prints the hex of its encoding.
"""
import sys

sys.path.insert(0, sys.argv[2])

from google.protobuf import text_format  # noqa: E402
from varno.share.v1 import clipboard_pb2, control_pb2, files_pb2, input_pb2, refine_tile_pb2  # noqa: E402

TYPES = {
    "ControlMessage": control_pb2.ControlMessage,
    "InputMessage": input_pb2.InputMessage,
    "RefineTile": refine_tile_pb2.RefineTile,
    "ClipboardText": clipboard_pb2.ClipboardText,
    "FileChunk": files_pb2.FileChunk,
}


def varint(n):
    out = bytearray()
    while n >= 0x80:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def unframe(data):
    length, shift, pos = 0, 0, 0
    while True:
        b = data[pos]
        pos += 1
        length |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            break
    if pos + length != len(data):
        raise ValueError("frame length does not match")
    return data[pos:]


def main():
    mode = sys.argv[1]
    for line in sys.stdin:
        name, form, payload = line.rstrip("\n").split(" ", 2)
        message = TYPES[name]()
        if mode == "decode":
            data = bytes.fromhex(payload)
            message.ParseFromString(unframe(data) if form == "framed" else data)
            print(text_format.MessageToString(message, as_one_line=True))
        else:
            text_format.Parse(payload, message)
            data = message.SerializeToString()
            print((varint(len(data)) + data if form == "framed" else data).hex())


main()

"""A FUSE file system of one file that stops answering when told: mounted at argv[1] (as root, open to every user,
its folder readable and searchable by all), it serves argv[2]'s bytes, owned by root, as argv[1]/<its file name>,
writes the file argv[3] once mounted, and after a SIGUSR1 answers no request any more, as a hung server does, and
writes argv[3] + ".silent". It speaks the kernel's protocol on /dev/fuse itself."""
import ctypes
import errno
import os
import signal
import stat
import struct
import sys
import threading
import time

MOUNT_POINT, SOURCE, READY = sys.argv[1], sys.argv[2], sys.argv[3]
NAME = os.path.basename(SOURCE).encode()
with open(SOURCE, "rb") as f:
    DATA = f.read()

LOOKUP, FORGET, GETATTR, OPEN, READ, STATFS, RELEASE, FLUSH, INIT, INTERRUPT, BATCH_FORGET, DESTROY = (
    1, 2, 3, 14, 15, 17, 18, 25, 26, 36, 42, 38)
silent = threading.Event()


def say(path):
    with open(path + ".tmp", "w"):
        pass
    os.rename(path + ".tmp", path)


def fall_silent(*_):
    silent.set()
    say(READY + ".silent")


signal.signal(signal.SIGUSR1, fall_silent)


def attr(node):
    if node == 1:
        return struct.pack("<QQQQQQIIIIIIIIII", 1, 0, 0, 0, 0, 0, 0, 0, 0, stat.S_IFDIR | 0o755, 2, 0, 0, 0, 4096, 0)
    return struct.pack("<QQQQQQIIIIIIIIII", 2, len(DATA), (len(DATA) + 511) // 512, 0, 0, 0, 0, 0, 0,
                       stat.S_IFREG | 0o755, 1, 0, 0, 0, 4096, 0)


def answer(fd, unique, body=b"", error=0):
    os.write(fd, struct.pack("<IiQ", 16 + len(body), -error, unique) + body)


def serve(fd):
    while not silent.is_set():
        try:
            request = os.read(fd, 1 << 20)
        except OSError as e:
            if e.errno in (errno.EINTR, errno.ENOENT, errno.EAGAIN):
                continue
            return
        if silent.is_set():
            break
        length, opcode, unique, node = struct.unpack_from("<IIQQ", request)
        body = request[40:length]
        if opcode in (FORGET, BATCH_FORGET, INTERRUPT):
            continue
        if opcode == INIT:
            major, minor, readahead, flags = struct.unpack_from("<IIII", body)
            answer(fd, unique, struct.pack("<IIIIHHIIHHII", 7, 31, readahead, 0, 16, 12, 4096, 1, 0, 0, 0, 0) +
                   bytes(24))
        elif opcode == LOOKUP:
            if node == 1 and body.rstrip(b"\0") == NAME:
                answer(fd, unique, struct.pack("<QQQQII", 2, 0, 0, 0, 0, 0) + attr(2))
            else:
                answer(fd, unique, error=errno.ENOENT)
        elif opcode == GETATTR:
            answer(fd, unique, struct.pack("<QII", 0, 0, 0) + attr(node))
        elif opcode == OPEN:
            answer(fd, unique, struct.pack("<QII", 0, 0, 0))
        elif opcode == READ:
            _, offset, size = struct.unpack_from("<QQI", body)
            answer(fd, unique, DATA[offset:offset + size])
        elif opcode == STATFS:
            # An overlay asks this of every folder it is laid over.
            answer(fd, unique, struct.pack("<QQQQQIIII", 0, 0, 0, 0, 0, 4096, 255, 4096, 0) + bytes(24))
        elif opcode in (RELEASE, FLUSH):
            answer(fd, unique)
        elif opcode == DESTROY:
            answer(fd, unique)
            return
        else:
            answer(fd, unique, error=errno.ENOSYS)
    while True:
        time.sleep(3600)


def main():
    fd = os.open("/dev/fuse", os.O_RDWR)
    libc = ctypes.CDLL(None, use_errno=True)
    options = "fd=%d,rootmode=40755,user_id=0,group_id=0,allow_other" % fd
    if libc.mount(b"silent", MOUNT_POINT.encode(), b"fuse.silent", 0, options.encode()) != 0:
        print("cannot mount: " + os.strerror(ctypes.get_errno()), file=sys.stderr)
        return 1
    threading.Thread(target=serve, args=(fd,), daemon=True).start()
    # The kernel asks for the root's attributes once the first request is answered.
    os.stat(os.path.join(MOUNT_POINT, NAME.decode()))
    say(READY)
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    sys.exit(main())

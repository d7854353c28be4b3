"""stalled_reader.py -- a sound device's reader that stops: reads 4 KB once the game opens the FIFO,
then nothing, and makes the file MARK once the pipe is full, when the device's next write blocks.

Usage: stalled_reader.py FIFO MARK
"""
import fcntl
import os
import struct
import sys
import termios
import time

F_GETPIPE_SZ = 1032

fd = os.open(sys.argv[1], os.O_RDONLY)
os.read(fd, 4096)
size = fcntl.fcntl(fd, F_GETPIPE_SZ)
while struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0] < size:
    time.sleep(0.05)
open(sys.argv[2], "w").close()
time.sleep(600)

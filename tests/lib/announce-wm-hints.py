#!/usr/bin/python3
# Adds atoms to the root window's _NET_SUPPORTED, standing in for a window
# manager that supports them. (xprop -set writes such a list in a form the
# toolkit does not read.)
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
prop = x.XInternAtom(d, b"_NET_SUPPORTED", 0)
XA_ATOM = 4
t = ctypes.c_ulong(); f = ctypes.c_int(); n = ctypes.c_ulong(); after = ctypes.c_ulong(); data = ctypes.c_void_p()
x.XGetWindowProperty(d, root, prop, 0, 100000, 0, XA_ATOM, ctypes.byref(t), ctypes.byref(f), ctypes.byref(n), ctypes.byref(after), ctypes.byref(data))
atoms = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:n.value]) if data.value else []
for name in sys.argv[1:]:
    atoms.append(x.XInternAtom(d, name.encode(), 0))
arr = (ctypes.c_ulong * len(atoms))(*atoms)
x.XChangeProperty(d, root, prop, XA_ATOM, 32, 0, arr, len(atoms))
x.XCloseDisplay(d)

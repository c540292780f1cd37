# Writes every stream of compound files as Debian's python3-olefile reads
# them, for orvel-embed's corpus test:
#
#   python3 olefile_streams.py DIR...
#
# Each DIR holds a file "input"; DIR/N receives stream N's bytes and
# DIR/listing one line per stream: "N<TAB>name as UTF-8 in hex<TAB>starting
# sector<TAB>size".
import os
import sys

import olefile

for folder in sys.argv[1:]:
    ole = olefile.OleFileIO(os.path.join(folder, "input"))
    with open(os.path.join(folder, "listing"), "w") as listing:
        for n, path in enumerate(ole.listdir(streams=True, storages=False)):
            entry = ole.direntries[ole._find(path)]
            with open(os.path.join(folder, str(n)), "wb") as out:
                out.write(ole.openstream(path).read())
            name = entry.name.encode("utf-8", "surrogatepass").hex()
            print(n, name, entry.isectStart, entry.size, sep="\t", file=listing)
    ole.close()

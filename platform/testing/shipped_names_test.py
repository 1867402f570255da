"""The program, core and service that the build ships carry no name of the owner check's test seam, so nothing in
them reads the variable that lets a test stand in for polkit; the journeys' copy of the program and core, which
must read it, shows that the search would find it. Usage: shipped_names_test.py SEAMED... -- SHIPPED..."""
import sys

SEAM = b"VARNO_TEST_SYSTEM_BUS"


def carries(path):
    with open(path, "rb") as f:
        return SEAM in f.read()


def main(args):
    cut = args.index("--")
    seamed, shipped = args[:cut], args[cut + 1:]
    failures = ["%s does not carry %s" % (p, SEAM.decode()) for p in seamed if not carries(p)]
    failures += ["%s carries %s" % (p, SEAM.decode()) for p in shipped if carries(p)]
    for failure in failures:
        print(failure)
    return 1 if failures or not shipped else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""Fails when a preferences field name is written as a string literal in src/
outside the one table that spells every field (store/PreferenceFields.h).
Code names a field through its Pref id, so a misspelt or differently cased
name cannot creep in.
"""
import pathlib
import re
import sys

FIELD = re.compile(r'^\s+X\((\w+), "([^"]+)",', re.MULTILINE)
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
TABLE = pathlib.Path("store") / "PreferenceFields.h"


def code_part(line: str) -> str:
    """The line without a trailing // comment (one outside string literals)."""
    inside = False
    for i, c in enumerate(line):
        if c == '"' and (i == 0 or line[i - 1] != "\\"):
            inside = not inside
        elif not inside and line.startswith("//", i):
            return line[:i]
    return line


def check(src: pathlib.Path) -> list[str]:
    names = {name.lower() for ident, name in FIELD.findall((src / TABLE).read_text(encoding="utf-8"))}
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"} or path.relative_to(src) == TABLE:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            for literal in LITERAL.findall(code_part(line)):
                if literal.lower() in names:
                    problems.append(f"{path.relative_to(src.parent)}:{number}: \"{literal}\" is a preferences field")
    return problems


def main() -> int:
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "src"
    problems = check(src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} preferences field name(s) written outside the table; use store::Pref")
        return 1
    print("every preferences field is named through the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())

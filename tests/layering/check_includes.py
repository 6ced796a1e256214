"""Fails when an #include in src/ runs against the layering of the libraries.

Each folder of src/ is one library. A library may include only itself and the
libraries below it; the four middle libraries (editing, generate, publish,
config) stand side by side and never include one another; and only ui
includes Qt Widgets.
"""
import pathlib
import re
import sys

ALLOWED = {
    "shell": set(),
    "imaging": {"shell"},
    "store": {"shell"},
    "editing": {"store", "shell", "imaging"},
    "generate": {"store", "shell", "imaging"},
    "publish": {"store", "shell"},
    "config": {"store", "shell"},
    "ui": {"config", "editing", "generate", "publish", "store", "imaging", "shell"},
    "app": {"ui", "config", "editing", "generate", "publish", "store", "imaging", "shell"},
}

# Headers of Qt Widgets, by module path or by the class headers the program uses.
WIDGETS = re.compile(
    r"^(QtWidgets/|Q(Application|Widget|MainWindow|Dialog|MessageBox|FileDialog|Label|PushButton|"
    r"LineEdit|TabWidget|TreeView|ListView|TableView|Menu|MenuBar|ToolBar|StatusBar|Action|Layout|"
    r"BoxLayout|VBoxLayout|HBoxLayout|GridLayout|FormLayout|CheckBox|ComboBox|SpinBox|Slider|"
    r"ProgressBar|GroupBox|RadioButton|TextEdit|PlainTextEdit|Splitter|ScrollArea|Frame|Style|"
    r"DialogButtonBox|AbstractButton|ToolButton|HeaderView|Shortcut)\b)"
)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def check(src: pathlib.Path) -> list[str]:
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".hpp", ".cpp", ".cc"}:
            continue
        library = path.relative_to(src).parts[0]
        if library not in ALLOWED:
            problems.append(f"{path}: {library}/ is not a library of the layering")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, header = match.groups()
            where = f"{path.relative_to(src.parent)}:{number}"
            if kind == "<" and WIDGETS.match(header) and library != "ui":
                problems.append(f"{where}: only ui includes Qt Widgets ({header})")
            if kind != '"' or "/" not in header:
                continue
            target = header.split("/", 1)[0]
            if target in ALLOWED and target != library and target not in ALLOWED[library]:
                problems.append(f"{where}: {library} must not include {header}")
    return problems


def self_test() -> int:
    """The check itself: a tree with one include of each forbidden kind."""
    import tempfile

    cases = {
        "publish/Run.cpp": ('#include "generate/GenerationRun.h"', "publish must not include"),
        "store/Doc.h": ('#include "ui/MainWindow.h"', "store must not include"),
        "shell/Log.cpp": ('#include "store/Database.h"', "shell must not include"),
        "app/main.cpp": ("#include <QApplication>", "only ui includes Qt Widgets"),
        "generate/Page.cpp": ("#include <QtWidgets/QLabel>", "only ui includes Qt Widgets"),
    }
    allowed = {
        "ui/Window.cpp": '#include "generate/GenerationRun.h"\n#include <QDialog>',
        "generate/Run.cpp": '#include "imaging/Imaging.h"\n#include "store/Rows.h"\n#include <QString>',
    }
    with tempfile.TemporaryDirectory() as folder:
        src = pathlib.Path(folder) / "src"
        for name, (line, _) in cases.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(line + "\n", encoding="utf-8")
        for name, text in allowed.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text + "\n", encoding="utf-8")
        problems = check(src)
    failed = 0
    for name, (_, expected) in cases.items():
        if not any(problem.startswith(f"src/{name}:") and expected in problem for problem in problems):
            print(f"not caught: {name}: {expected}")
            failed += 1
    for name in allowed:
        if any(problem.startswith(f"src/{name}:") for problem in problems):
            print(f"wrongly flagged: {name}")
            failed += 1
    print("self-test " + ("failed" if failed else "passed"))
    return 1 if failed else 0


def main() -> int:
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "src"
    problems = check(src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the layering")
        return 1
    print(f"includes of {src} follow the layering")
    return 0


if __name__ == "__main__":
    sys.exit(main())

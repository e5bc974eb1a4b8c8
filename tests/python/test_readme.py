"""Every Python example of the README's "Using tarnwick from Python" runs
against the module, in order, in one scratch folder, and prints exactly the
text block that follows it; its table of functions names every function with
its signature."""

import contextlib
import io

import _tarnwick
import readme

SECTION = "Using tarnwick from Python"


def test_readme_examples_run_and_print_what_they_show(tmp_path, monkeypatch):
    blocks = readme.blocks(SECTION)
    assert len(blocks) >= 12
    monkeypatch.chdir(tmp_path)
    for block in blocks:
        out = io.StringIO()
        code = compile(block.text, f"README.md:{block.line}", "exec")
        with contextlib.redirect_stdout(out):
            exec(code, {"__name__": "__main__"})
        if block.output is not None:
            assert out.getvalue() == block.output, f"README.md line {block.line}"


def test_readme_lists_every_function_with_its_signature():
    with open(readme.README, encoding="utf-8") as f:
        text = f.read()
    missing = [name for name in _tarnwick.__all__
               if f"| `{name}{getattr(_tarnwick, name).__text_signature__}` |" not in text]
    assert missing == []

"""Every Python example of the README's "Using tarnwick from Python" runs
against the module, in order, in one scratch folder, and prints exactly the
text block that follows it."""

import contextlib
import io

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

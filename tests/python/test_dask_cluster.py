"""The README's Dask script, run over a copy of the shared corpus on a local
cluster of two worker processes: every file converted on a worker and written
beside it must be byte for byte what an in-process call gives, and every
refusal the same text."""

import contextlib
import io
import os
import shutil
from concurrent.futures import ThreadPoolExecutor

import pytest

import _tarnwick
import readme
from test_corpus import CORPUS

SECTION = "Converting a large collection on a Dask cluster"
SUFFIXES = {".docx", ".xlsx", ".pptx", ".pdf", ".csv"}


def in_process(path):
    with open(path, "rb") as f:
        data = f.read()
    fmt = "csv" if path.lower().endswith(".csv") else None
    try:
        return _tarnwick.markdown_from_bytes(data, format=fmt).encode("utf-8"), None
    except ValueError as error:
        return None, f"failed: {error}"


@pytest.mark.skipif(CORPUS is None, reason="no shared/corpus above the tests")
def test_readme_script_on_local_cluster_matches_in_process(tmp_path, monkeypatch):
    pytest.importorskip("distributed")
    documents = tmp_path / "documents"
    for folder, _, names in os.walk(CORPUS):
        for name in names:
            if os.path.splitext(name)[1].lower() in SUFFIXES:
                target = documents / os.path.relpath(folder, CORPUS) / name
                target.parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(os.path.join(folder, name), target)
    monkeypatch.chdir(tmp_path)

    script = "\n".join(block.text for block in readme.blocks(SECTION))
    namespace = {"__name__": "__main__"}
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(script, "README.md", "exec"), namespace)
    results = namespace["results"]

    paths = sorted(str(p.relative_to(tmp_path)) for p in documents.rglob("*")
                   if p.suffix.lower() in SUFFIXES)
    assert sorted(results) == paths and len(paths) > 100
    failed = 0
    with ThreadPoolExecutor(max_workers=4) as pool:
        expected = list(pool.map(in_process, paths))
    for path, (markdown, refusal) in zip(paths, expected):
        if refusal is not None:
            failed += 1
            assert results[path] == refusal, path
        else:
            assert results[path] == path + ".md", path
            with open(path + ".md", "rb") as f:
                assert f.read() == markdown, path
    assert out.getvalue() == f"{len(paths) - failed} converted, {failed} failed\n"

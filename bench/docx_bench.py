"""DOCX road against the installed _tarnwick:
1. markdown_from_bytes on a synthetic 50 MB document.xml (500,000 paragraphs,
   5,000 hyperlinks, a 1,000 x 20 table): time and peak RSS of a fresh process;
2. median time per document over ../shared/corpus/docx beside python-docx text
   extraction and markitdown (each when importable), as ratios;
3. markdown_from_bytes_batch speed-up for 1, 2, 4 and 8 workers on 64 medium
   documents.
The stage breakdown against the bare XML tokenizer is bench/docx_bench.sh.
Usage: python bench/docx_bench.py [--skip-large]"""

import io
import os
import platform
import statistics
import subprocess
import sys
import time
import zipfile
from pathlib import Path

import _tarnwick as t

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "python"))
from fixtures import find_shared  # noqa: E402

NS_W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
NS_R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
HYPERLINK = NS_R + "/hyperlink"


def package(document_xml, rels_xml=None):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("word/document.xml", document_xml)
        if rels_xml:
            z.writestr("word/_rels/document.xml.rels", rels_xml)
    return buf.getvalue()


def large_document(paragraphs=500_000):
    parts = [f'<w:document xmlns:w="{NS_W}" xmlns:r="{NS_R}"><w:body>']
    for i in range(paragraphs):
        parts.append(f'<w:p><w:r><w:t xml:space="preserve">Paragraph {i} &amp; text </w:t></w:r>')
        if i % 100 == 0:
            parts.append(f'<w:hyperlink r:id="rId{i // 100 + 10}"><w:r><w:t>link</w:t></w:r></w:hyperlink>')
        parts.append(f"<w:r><w:t>tail {i % 1000}</w:t></w:r></w:p>")
        if i == paragraphs // 2:
            parts.append("<w:tbl>")
            for r in range(1000):
                cells = "".join(f"<w:tc><w:p><w:r><w:t>r{r}c{c}</w:t></w:r></w:p></w:tc>" for c in range(20))
                parts.append(f"<w:tr>{cells}</w:tr>")
            parts.append("</w:tbl>")
    parts.append("</w:body></w:document>")
    rels = "".join(
        f'<Relationship Id="rId{i}" Type="{HYPERLINK}" Target="https://example.test/{i}" TargetMode="External"/>'
        for i in range(10, 5010)
    )
    xml = "".join(parts)
    return xml, package(xml, f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{rels}</Relationships>')


def best(fn, repeat=3):
    out = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        out = min(out, time.perf_counter() - start)
    return out


def header():
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True, cwd=HERE).stdout.strip()
    cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
    print(f"machine: {platform.machine()} {os.cpu_count()} cpus, {cpu}; python {platform.python_version()}; commit {commit or '?'}")


def child_rss(path):
    """Peak RSS (MB) of a fresh process before and after converting the file
    once (VmHWM: ru_maxrss would carry the parent's peak over the exec)."""
    code = (
        "import sys,_tarnwick as t\n"
        "def hwm():\n"
        "    return next(int(l.split()[1]) for l in open('/proc/self/status') if l.startswith('VmHWM'))\n"
        "d=open(sys.argv[1],'rb').read();b=hwm();t.markdown_from_bytes(d);print(b,hwm())"
    )
    out = subprocess.run([sys.executable, "-c", code, path], capture_output=True, text=True, check=True).stdout.split()
    return int(out[0]) / 1024, int(out[1]) / 1024


def bench_large():
    xml, data = large_document()
    mb = len(xml.encode()) / 1e6
    secs = best(lambda: t.markdown_from_bytes(data))
    tmp = "/tmp/tarnwick_docx_bench.docx"
    with open(tmp, "wb") as f:
        f.write(data)
    base, peak = child_rss(tmp)
    os.unlink(tmp)
    print(f"large: document.xml {mb:.1f} MB (package {len(data) / 1e6:.1f} MB): markdown_from_bytes {secs:.3f} s "
          f"= {mb / secs:.0f} MB/s; peak RSS {peak:.0f} MB (baseline {base:.0f} MB, +{peak - base:.0f} MB "
          f"= {(peak - base) / mb:.1f}x the part)")


def bench_corpus():
    corpus = find_shared("corpus/docx")
    if corpus is None:
        print("corpus: ../shared/corpus/docx not found")
        return
    corpus = Path(corpus)
    files = sorted(corpus.glob("*.docx"))
    datas = [f.read_bytes() for f in files]
    tools = {"tarnwick": lambda d: t.markdown_from_bytes(d)}
    try:
        import docx as python_docx

        tools["python-docx"] = lambda d: "\n".join(p.text for p in python_docx.Document(io.BytesIO(d)).paragraphs)
    except ImportError:
        print("python-docx not installed")
    try:
        from markitdown import MarkItDown, StreamInfo

        md = MarkItDown()
        tools["markitdown"] = lambda d: md.convert_stream(io.BytesIO(d), stream_info=StreamInfo(extension=".docx")).text_content
    except ImportError:
        print("markitdown not installed")
    medians = {}
    for name, fn in tools.items():
        per_doc = []
        for d in datas:
            try:
                per_doc.append(best(lambda: fn(d)))
            except Exception:  # another tool's failure on a document is not ours to judge
                pass
        medians[name] = statistics.median(per_doc)
    ours = medians["tarnwick"]
    print(f"corpus: {len(files)} documents, median time per document:")
    for name, m in medians.items():
        print(f"  {name:12} {m * 1e3:8.3f} ms  ({m / ours:6.1f}x tarnwick)")


def cpu_bound_on_threads(n):
    """n threads each hashing 100 MB (hashlib releases the interpreter lock):
    on a shared machine this shows how many cores the batch could have had."""
    import hashlib
    import threading

    def work():
        h, block = hashlib.sha256(), b"x" * 1_000_000
        for _ in range(100):
            h.update(block)

    threads = [threading.Thread(target=work) for _ in range(n)]
    for th in threads:
        th.start()
    for th in threads:
        th.join()


def bench_batch():
    docs = []
    for k in range(64):
        body = "".join(f'<w:p><w:r><w:t>Doc {k} paragraph {i} with a few words</w:t></w:r></w:p>' for i in range(20_000))
        docs.append(package(f'<w:document xmlns:w="{NS_W}"><w:body>{body}</w:body></w:document>'))
    size = sum(len(d) for d in docs) / 1e6
    base = None
    print(f"batch: 64 documents of about 1 MB document.xml ({size:.1f} MB of packages)")
    ref_base = None
    for w in (1, 2, 4, 8):
        secs = best(lambda: t.markdown_from_bytes_batch(docs, workers=w))
        base = base or secs
        ref = best(lambda: cpu_bound_on_threads(w))
        ref_base = ref_base or ref
        print(f"  workers={w}: {secs:.3f} s, speed-up {base / secs:.2f}x "
              f"(machine reference: {w} threads of pure CPU work gain {w * ref_base / ref:.2f}x)")
    tiny = [package(f'<w:document xmlns:w="{NS_W}"><w:body><w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>')] * 2
    seq = best(lambda: t.markdown_from_bytes_batch(tiny, workers=1), 20)
    par = best(lambda: t.markdown_from_bytes_batch(tiny, workers=2), 20)
    print(f"  pool start and stop on 2 tiny documents: {(par - seq) * 1e6:.0f} us")


if __name__ == "__main__":
    header()
    if "--skip-large" not in sys.argv:
        bench_large()
    bench_corpus()
    bench_batch()

"""PPTX conversion throughput against the _tarnwick on PYTHONPATH: a generated
1,000-slide deck (one notes slide and one comments part per slide) and the
decks of the shared corpus, beside python-pptx text extraction and markitdown
when they are installed (a separate venv for these peers is fine: the module is
built for the stable ABI), as median ratios of their time to ours. Prints the
machine, compiler and commit. Part reads of the big deck: bench/pptx_bench.sh.

    PYTHONPATH=build/bindings python3.12 bench/pptx_bench.py
"""

import glob
import io
import os
import resource
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "python"))
from fixtures import find_shared  # noqa: E402
from patch_bench import header, pkg, timed  # noqa: E402

import _tarnwick as t  # noqa: E402

REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS = ('xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      f'xmlns:r="{REL}"')


def rels(items):
    x = "".join(f'<Relationship Id="{i}" Type="{REL}/{ty}" Target="{tg}"/>' for i, ty, tg in items)
    return f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{x}</Relationships>'


def shape(text, ph=None):
    nv = f'<p:nvSpPr><p:nvPr><p:ph type="{ph}"/></p:nvPr></p:nvSpPr>' if ph else ""
    return f"<p:sp>{nv}<p:txBody><a:p><a:r><a:t>{text}</a:t></a:r></a:p></p:txBody></p:sp>"


def slide(body, root="sld"):
    return f"<p:{root} {NS}><p:cSld><p:spTree>{body}</p:spTree></p:cSld></p:{root}>"


def big_deck(n=1000):
    parts = {"ppt/commentAuthors.xml": f'<p:cmAuthorLst {NS}><p:cmAuthor id="0" name="A"/></p:cmAuthorLst>'}
    ids, pres_rels = [], [("rIdA", "commentAuthors", "commentAuthors.xml")]
    for i in range(1, n + 1):
        ids.append(f'<p:sldId id="{255 + i}" r:id="rId{i}"/>')
        pres_rels.append((f"rId{i}", "slide", f"slides/slide{i}.xml"))
        body = shape(f"Slide title {i}", "title") + "".join(shape(f"Point {i}.{k} with some words") for k in range(8))
        parts[f"ppt/slides/slide{i}.xml"] = slide(body)
        parts[f"ppt/slides/_rels/slide{i}.xml.rels"] = rels(
            [("rId1", "notesSlide", f"../notesSlides/notesSlide{i}.xml"),
             ("rId2", "comments", f"../comments/comment{i}.xml")])
        parts[f"ppt/notesSlides/notesSlide{i}.xml"] = slide(shape(f"Notes of slide {i}"), "notes")
        parts[f"ppt/comments/comment{i}.xml"] = (
            f'<p:cmLst {NS}><p:cm authorId="0"><p:text>Comment on {i}</p:text></p:cm></p:cmLst>')
    parts["ppt/presentation.xml"] = f'<p:presentation {NS}><p:sldIdLst>{"".join(ids)}</p:sldIdLst></p:presentation>'
    parts["ppt/_rels/presentation.xml.rels"] = rels(pres_rels)
    return pkg(parts)


def python_pptx_text(data):
    import pptx  # python-pptx
    prs = pptx.Presentation(io.BytesIO(data))
    out = []
    for s in prs.slides:
        for sh in s.shapes:
            if sh.has_text_frame:
                out.append(sh.text_frame.text)
        if s.has_notes_slide:
            out.append(s.notes_slide.notes_text_frame.text if s.notes_slide.notes_text_frame else "")
    return "\n".join(out)


def markitdown_converter():
    try:
        from markitdown import MarkItDown
    except ImportError:
        return None
    md = MarkItDown()
    return lambda data: md.convert_stream(io.BytesIO(data), file_extension=".pptx").text_content


def corpus_decks():
    folder = find_shared("corpus/pptx")
    return sorted(glob.glob(os.path.join(folder, "*.pptx"))) if folder else []


def main():
    header()
    try:
        import pptx  # noqa: F401
        have_pptx = True
    except ImportError:
        have_pptx = False
    deck = big_deck()
    rss0 = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    ours = timed(lambda: t.markdown_from_bytes(deck))
    rss1 = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    line = f"1000-slide deck ({len(deck) / 1e6:.1f} MB): markdown {ours * 1000:.1f} ms, peak RSS +{(rss1 - rss0) / 1024:.1f} MB"
    print(line)  # python-pptx needs a complete package (masters, layouts): corpus only
    peers = {}
    if have_pptx:
        peers["python-pptx"] = python_pptx_text
    if (mid := markitdown_converter()) is not None:
        peers["markitdown"] = mid
    times, peer_times, ratios = [], {n: [] for n in peers}, {n: [] for n in peers}
    for path in corpus_decks():
        data = open(path, "rb").read()
        try:
            ours = timed(lambda: t.markdown_from_bytes(data, format="pptx"))
        except ValueError:
            continue
        times.append(ours)
        for name, convert in peers.items():
            try:
                theirs = timed(lambda: convert(data))
            except Exception:
                continue
            peer_times[name].append(theirs)
            ratios[name].append(theirs / ours)
    if times:
        print(f"corpus: {len(times)} decks, ours median {statistics.median(times) * 1000:.2f} ms per deck")
        for name in peers:
            if ratios[name]:
                print(f"  {name}: {len(ratios[name])} decks, median {statistics.median(peer_times[name]) * 1000:.2f} ms"
                      f" per deck, median ratio to ours {statistics.median(ratios[name]):.1f}x")


if __name__ == "__main__":
    main()

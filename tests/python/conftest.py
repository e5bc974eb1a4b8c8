import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

import _tarnwick  # noqa: E402


def pytest_report_header(config):
    return f"_tarnwick: {_tarnwick.__file__}"


@pytest.fixture(scope="session")
def t():
    return _tarnwick

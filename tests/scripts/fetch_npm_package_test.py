#!/usr/bin/env python3
"""scripts/fetch-npm-package against a registry on the loopback: which registry it asks, what it
accepts and what it refuses. Nothing leaves the machine: a proxy on a closed port stands in the
way of any https request, so a tarball address left pointing at the public registry fails."""
import base64
import hashlib
import http.server
import io
import json
import os
import subprocess
import sys
import tarfile
import tempfile
import threading
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FETCH = os.path.join(ROOT, "scripts", "fetch-npm-package")
PUBLIC = "https://registry.npmjs.org"


def make_tarball(files):
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w:gz") as tar:
        for name, text in files.items():
            body = text.encode()
            info = tarfile.TarInfo("package/" + name)
            info.size = len(body)
            tar.addfile(info, io.BytesIO(body))
    return data.getvalue()


def integrity_of(blob):
    return "sha512-" + base64.b64encode(hashlib.sha512(blob).digest()).decode()


class Registry:
    """Serves package documents and tarballs from a table of paths; keeps what was asked."""

    def __init__(self):
        self.routes = {}
        self.requests = []
        registry = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                registry.requests.append((self.path, self.headers.get("Accept", "")))
                body = registry.routes.get(self.path)
                self.send_response(200 if body is not None else 404)
                self.end_headers()
                self.wfile.write(body or b"")

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()

    def publish(self, name, version, blob, tarball_host=None, listed=None):
        base = name.split("/")[-1]
        path = "/%s/-/%s-%s.tgz" % (name, base, version)
        self.routes[path] = blob
        dist = {"tarball": (tarball_host or self.url) + path, "integrity": listed or integrity_of(blob)}
        document = {"name": name, "versions": {version: {"version": version, "dist": dist}}}
        self.routes["/" + name.replace("/", "%2f")] = json.dumps(document).encode()
        return path


class FetchTest(unittest.TestCase):
    def setUp(self):
        self.registry = Registry()
        self.addCleanup(self.registry.close)
        self.home = tempfile.TemporaryDirectory()
        self.addCleanup(self.home.cleanup)
        self.dest = os.path.join(self.home.name, "third_party", "pkg")
        self.blob = make_tarball({"hello.txt": "hello\n", "lib/x.so": "x"})
        self.integrity = integrity_of(self.blob)
        # Only this test's settings: no npm_config_* of the caller, no user or global npmrc.
        self.env = {k: v for k, v in os.environ.items() if not k.lower().startswith("npm_config_")}
        self.env.update(HOME=self.home.name, npm_config_globalconfig=os.path.join(self.home.name, "none"),
                        https_proxy="http://127.0.0.1:9", HTTPS_PROXY="http://127.0.0.1:9",
                        no_proxy="127.0.0.1", NO_PROXY="127.0.0.1")
        self.env.pop("http_proxy", None)
        self.env.pop("HTTP_PROXY", None)

    def fetch(self, name, version="1.2.3", integrity=None):
        return subprocess.run(["bash", FETCH, name, version, integrity or self.integrity, self.dest],
                              env=self.env, capture_output=True, text=True, timeout=120)

    def write_npmrc(self, text):
        with open(os.path.join(self.home.name, ".npmrc"), "w") as f:
            f.write(text)

    def assert_fetched(self, result):
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.dest, "hello.txt")) as f:
            self.assertEqual(f.read(), "hello\n")
        with open(os.path.join(self.dest, ".integrity")) as f:
            self.assertEqual(f.read(), self.integrity)

    def test_registry_from_the_environment_serves_the_public_registrys_tarball_addresses(self):
        self.registry.publish("leftpad", "1.2.3", self.blob, tarball_host=PUBLIC)
        self.env["npm_config_registry"] = self.registry.url + "/"
        self.assert_fetched(self.fetch("leftpad"))
        self.assertEqual([p for p, _ in self.registry.requests], ["/leftpad", "/leftpad/-/leftpad-1.2.3.tgz"])
        self.assertIn("application/vnd.npm.install-v1+json", self.registry.requests[0][1])

    def test_environment_wins_over_the_users_npmrc(self):
        self.registry.publish("leftpad", "1.2.3", self.blob)
        self.write_npmrc("registry=http://127.0.0.1:9/\n")
        self.env["NPM_CONFIG_REGISTRY"] = self.registry.url
        self.assert_fetched(self.fetch("leftpad"))

    def test_users_npmrc_with_quotes_spaces_and_variables(self):
        self.registry.publish("leftpad", "1.2.3", self.blob)
        self.env["QM_TEST_PORT"] = self.registry.url.rsplit(":", 1)[1]
        self.write_npmrc('; a comment\nfund=false\nregistry = "http://127.0.0.1:${QM_TEST_PORT}/"\r\n')
        self.assert_fetched(self.fetch("leftpad"))

    def test_global_npmrc_when_the_user_has_none(self):
        self.registry.publish("leftpad", "1.2.3", self.blob)
        path = os.path.join(self.home.name, "global-npmrc")
        with open(path, "w") as f:
            f.write("registry=%s/\n" % self.registry.url)
        self.env["npm_config_globalconfig"] = path
        self.assert_fetched(self.fetch("leftpad"))

    def test_scoped_registry_wins_for_its_scope(self):
        self.registry.publish("@qm/engine", "1.2.3", self.blob)
        self.write_npmrc("registry=http://127.0.0.1:9/\n@qm:registry=%s/\n" % self.registry.url)
        self.assert_fetched(self.fetch("@qm/engine"))
        self.assertEqual(self.registry.requests[0][0], "/@qm%2fengine")

    def test_tampered_tarball_is_refused_and_the_old_folder_stays(self):
        self.registry.publish("leftpad", "1.2.3", self.blob)
        self.env["npm_config_registry"] = self.registry.url
        self.assert_fetched(self.fetch("leftpad"))
        path = self.registry.publish("leftpad", "1.2.3", self.blob, listed=self.integrity)
        self.registry.routes[path] = make_tarball({"hello.txt": "changed\n"})
        result = self.fetch("leftpad")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("integrity mismatch", result.stderr)
        self.assert_fetched_unchanged()

    def assert_fetched_unchanged(self):
        with open(os.path.join(self.dest, "hello.txt")) as f:
            self.assertEqual(f.read(), "hello\n")
        self.assertEqual(sorted(os.listdir(os.path.dirname(self.dest))), ["pkg"])

    def test_document_listing_another_integrity_is_refused_before_any_download(self):
        self.registry.publish("leftpad", "1.2.3", self.blob, listed=integrity_of(b"other"))
        self.env["npm_config_registry"] = self.registry.url
        result = self.fetch("leftpad")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("another integrity", result.stderr)
        self.assertEqual(len(self.registry.requests), 1)
        self.assertFalse(os.path.exists(self.dest))

    def test_version_the_registry_does_not_list(self):
        self.registry.publish("leftpad", "1.2.3", self.blob)
        self.env["npm_config_registry"] = self.registry.url
        result = self.fetch("leftpad", version="9.9.9")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("lists no leftpad@9.9.9", result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

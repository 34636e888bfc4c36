// The identity emulator of a test run: the emulator's own server from firebase-tools, with accounts,
// mails and tokens of their own for every project a request names. Every test process names a
// project of its own, so no test sees or wipes the accounts of another running beside it.
//
// The emulator started by its command line keeps one project for every call that names a project
// by its API key alone (sign-up, sign-in, token refresh): only the administrator's calls name the
// project in their path. Here a test project's API key is its project id, and each project gets a
// server of the emulator's own making, whose default project it is.
//
//   node test-emulator.js     prints "listening on 127.0.0.1:<port>" once it takes requests, on a
//                             port the system chose; it ends with the process that started it.
"use strict";

const http = require("http");
const path = require("path");

const auth = path.join(__dirname, "node_modules", "firebase-tools", "lib", "emulator", "auth");
const { createApp } = require(path.join(auth, "server"));
const { SingleProjectMode } = require(path.join(auth, "index"));

// Project id -> the promise of its server (made once, on the project's first request).
const projects = new Map();

// The project a request is for: named in its path, else by its API key (query or header).
function projectOf(request) {
  const url = new URL(request.url, "http://localhost");
  const named = url.pathname.match(/\/projects\/([^/:]+)/);
  if (named) return decodeURIComponent(named[1]);
  return url.searchParams.get("key") || url.searchParams.get("apiKey") || request.headers["x-goog-api-key"] || "";
}

function serverOf(project) {
  let server = projects.get(project);
  if (!server) {
    server = createApp(project, SingleProjectMode.NO_WARNING);
    projects.set(project, server);
  }
  return server;
}

// A test process's project id ends with its process id ("demo-<test>-<pid>"): the project goes
// with the process, so that a long run does not keep every test's server (tens of MB each).
function forgetEndedProjects() {
  for (const project of projects.keys()) {
    const pid = Number((project.match(/-(\d+)$/) || [])[1]);
    if (!pid) continue;
    try {
      process.kill(pid, 0);
    } catch (error) {
      if (error.code === "ESRCH") projects.delete(project);
    }
  }
}

const listener = http.createServer((request, response) => {
  const project = projectOf(request);
  if (!project) {
    response.writeHead(400, { "Content-Type": "application/json" });
    response.end(JSON.stringify({ error: { code: 400, message: "No project named: give an API key or a project path." } }));
    return;
  }
  if (!projects.has(project)) forgetEndedProjects();
  serverOf(project).then(
    (server) => server(request, response),
    (error) => {
      response.writeHead(500, { "Content-Type": "application/json" });
      response.end(JSON.stringify({ error: { code: 500, message: String(error && error.stack || error) } }));
    });
});

// A connection is closed by the client, never here while it idles: the client sends a sign-in (a
// POST, which goes out at most once) on a kept-alive connection, and one closed here at that moment
// (after Node's 5 s, sooner when a new project's server was being made) failed it as a network
// error. The client gives up an idle connection after two minutes.
listener.keepAliveTimeout = 10 * 60 * 1000;
listener.headersTimeout = listener.keepAliveTimeout + 1000;

listener.listen(0, "127.0.0.1", () => {
  console.log(`listening on 127.0.0.1:${listener.address().port}`);
});

setInterval(forgetEndedProjects, 30000).unref();
// Ends with the test command that started it, also when that one was killed and could not stop it.
const parent = process.ppid;
setInterval(() => {
  if (process.ppid !== parent) process.exit(0);
}, 2000).unref();
process.on("SIGINT", () => process.exit(0));
process.on("SIGTERM", () => process.exit(0));

// Plays the demo and every scene under the folders given with `kinemora play --gltf` and checks every file it
// writes with the glTF validator (the npm package gltf-validator, which ./dev.sh installs in
// build/npm): no errors, and a node named as the trace names each entity.
//
//   node ValidateExports.js KINEMORA MODULE NODE_MODULES WORK_DIR FOLDER...
//
// Exits 77 (skipped) when the validator is not installed, except on CI (CI set), where that
// is a failure: CI installs it.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [player, module_, nodeModules, workDir, ...folders] = process.argv.slice(2);
// Every .json under the folders, in a stable order.
function scenesUnder(folder) {
    return fs.readdirSync(folder, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))
        .flatMap((entry) => entry.isDirectory() ? scenesUnder(path.join(folder, entry.name))
            : entry.name.endsWith('.json') ? [path.join(folder, entry.name)] : []);
}
const scenes = folders.flatMap(scenesUnder);
let validator;
try {
    validator = require(path.resolve(nodeModules, 'gltf-validator'));
} catch (e) {
    console.log(`the glTF validator is not in ${nodeModules}: ./dev.sh test installs it`);
    process.exit(process.env.CI ? 1 : 77);
}

// The JSON chunk of a GLB: a 12-byte header, then the chunk's length and type, then its text.
function glbJson(bytes) {
    const length = bytes.readUInt32LE(12);
    return JSON.parse(bytes.toString('utf8', 20, 20 + length));
}

async function main() {
    fs.mkdirSync(workDir, { recursive: true });
    let passed = 0, failed = 0;
    for (const scene of ['(demo)', ...scenes]) {
        const name = scene === '(demo)' ? 'demo' : path.basename(scene, '.json');
        const glb = path.join(workDir, name + '.glb');
        const trace = path.join(workDir, name + '.jsonl');
        const args = ['play', ...(scene === '(demo)' ? [] : [scene]), '--gltf', glb, '--trace', trace,
                      '--quiet', '--module', module_];
        try {
            execFileSync(player, args, { stdio: ['ignore', 'ignore', 'pipe'] });
        } catch (e) {
            console.log(`FAIL ${scene}: kinemora play exited ${e.status}: ${e.stderr}`);
            ++failed;
            continue;
        }
        const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(glb)), { maxIssues: 20 });
        const lines = fs.readFileSync(trace, 'utf8').split('\n').filter((l) => l);
        const traced = new Set();
        for (const line of lines)
            for (const key of Object.keys(JSON.parse(line).objects)) traced.add(key);
        const issues = report.issues;
        const problems = [];
        const names = new Set(glbJson(fs.readFileSync(glb)).nodes.map((n) => n.name));
        const missing = [...traced].filter((key) => !names.has(key));
        if (missing.length)
            problems.push(`no node for ${missing.slice(0, 5).join(', ')}`);
        if (issues.numErrors > 0)
            problems.push(issues.messages.filter((m) => m.severity === 0)
                .map((m) => `${m.code} at ${m.pointer}: ${m.message}`).join('; '));
        if (problems.length) {
            console.log(`FAIL ${scene}: ${problems.join('; ')}`);
            ++failed;
        } else {
            console.log(`ok   ${scene}: ${issues.numWarnings} warnings, ${issues.numInfos} infos, ` +
                        `${lines.length} frames, ${traced.size} entities`);
            ++passed;
        }
    }
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed ? 1 : 0);
}
main().catch((e) => { console.log(e.stack || String(e)); process.exit(1); });

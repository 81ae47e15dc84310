// The page's main flow in WebKit: WebKitGTK's MiniBrowser on a virtual X display, driven by
// WebKitWebDriver over the W3C WebDriver protocol.
import { test } from 'node:test';
import { webkit } from './engines.mjs';
import { mainFlowIn } from './engine_flow.mjs';

test('in WebKit, lists opened, typed in, pasted into, undone, redone and given a level are saved as the programs write them',
     () => mainFlowIn(webkit));

// The page's main flow in Firefox ESR, driven by puppeteer-core over WebDriver BiDi.
import { test } from 'node:test';
import { firefox } from './engines.mjs';
import { mainFlowIn } from './engine_flow.mjs';

test('in Firefox, lists opened, typed in, pasted into, undone, redone and given a level are saved as the programs write them',
     () => mainFlowIn(firefox));
